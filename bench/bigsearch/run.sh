#!/usr/bin/env bash
# The search on a 3 GB log read from disk through the document's block
# cache (page cache warm), in one run beside its peers:
#   - the scan on one thread and on several, for a literal and \d{3}-\d{4}
#     (every target only on the last line, so every row is tested)
#   - the first search right after the open, the index still being built
#   - `rg -c`, `grep -F -c` and `wc -l` on the same file
#   - memchr over the same file mapped in memory, on one thread
#   - pread of 1 MiB into each thread's own buffer + memchr, on one thread
#     and on as many as the scan takes: the machine's pace for that way of
#     reading
# The log is made in /tmp (about 3.2 GB free needed) and deleted at the end;
# KV_BIG_LOG names an existing log to use instead (kept).
#   bench/bigsearch/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" bigsearch bigsearch_bench)"
command -v rg >/dev/null || { echo "ripgrep (rg) is missing: scripts/install-deps.sh --bench" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
log="${KV_BIG_LOG:-}"
if [ -z "$log" ]; then
  free_kb=$(df -Pk "$tmp" | awk 'NR==2 {print $4}')
  if [ "$free_kb" -lt $((3400 * 1024)) ]; then
    echo "bigsearch: less than 3.4 GB free in $tmp" >&2; exit 1
  fi
  log="$tmp/log"
  # 48 copies of a 64 MiB log, then the line holding the targets.
  python3 "$(dirname "$0")/../make_log.py" "$tmp/part" $((64 << 20))
  for _ in $(seq 48); do cat "$tmp/part"; done > "$log"
  rm -f "$tmp/part"
  echo "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log" >> "$log"
fi
export KV_BENCH_LOG="$log" LC_ALL=C.UTF-8
cat "$log" > /dev/null  # into the page cache
"$bin" --benchmark_repetitions=5 --benchmark_report_aggregates_only=false \
  --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null
# rg -c and grep -c end with 1 where they find nothing (a KV_BIG_LOG without the targets).
time_peer --any-status --tries 5 "$tmp/rg0.json" rg -c XYZZY "$log"
time_peer --any-status --tries 5 "$tmp/gr0.json" grep -F -c XYZZY "$log"
time_peer --tries 5 "$tmp/wc.json" wc -l "$log"
time_peer --any-status --tries 5 "$tmp/rg1.json" rg -c '\d{3}-\d{4}' "$log"

python3 - "$tmp" "$(stat -c %s "$log")" <<'PY'
import json, sys, os, statistics
tmp, size = sys.argv[1], int(sys.argv[2])
runs = {}
for b in json.load(open(os.path.join(tmp, "ours.json")))["benchmarks"]:
    if b.get("run_type") == "iteration" and "bytes_per_second" in b:
        runs.setdefault(b["run_name"], []).append(b["bytes_per_second"] / 1e6)
def peer(n):
    r = json.load(open(os.path.join(tmp, n)))["results"][0]
    ts = r.get("times") or [r["median"]]
    return [size / t / 1e6 for t in ts]
def fmt(v):
    return f"{statistics.median(v):7.0f} MB/s ({min(v):.0f}-{max(v):.0f})"
mem = runs["BM_MemchrMapped/real_time"]
pr1 = runs["BM_PreadMemchr/1/real_time"]
prn = runs["BM_PreadMemchr/0/real_time"]
print(f"log: {size / 1e9:.2f} GB; medians (ranges) of 5 runs, MB/s of file bytes")
print(f"memchr over the mapped file, one thread: {fmt(mem)}")
print(f"pread 1 MiB + memchr: threads {fmt(prn)}   one thread {fmt(pr1)}")
for k, name in ((0, "literal XYZZY"), (1, "\\d{3}-\\d{4}")):
    one = runs[f"BM_BigScan/{k}/1/real_time"]
    many = runs[f"BM_BigScan/{k}/0/real_time"]
    rg = peer(f"rg{k}.json")
    m, o, r, mm = (statistics.median(x) for x in (many, one, rg, mem))
    print(f"{name:<16} threads {fmt(many)}   one thread {fmt(one)}   rg -c {fmt(rg)}")
    print(f"{'':<16} ratio to rg {m / r:5.2f} (goal >= 3), to one thread {m / o:5.2f}, "
          f"to the memchr scan {m / mm:5.2f}")
    print(f"{'':<16} to pread+memchr on the same threads {m / statistics.median(prn):5.2f} "
          f"(goal >= 0.7), one thread to one thread {o / statistics.median(pr1):5.2f}")
    if k == 0:
        g = statistics.median(peer("gr0.json"))
        print(f"{'':<16} grep -F -c {fmt(peer('gr0.json'))}   ratio {m / g:5.2f}, "
              f"one thread {o / g:5.2f} (goal >= 1.0)")
first = runs["BM_FirstScanWhileLoading/iterations:3/real_time"]
g = statistics.median(peer("gr0.json"))
w = statistics.median(peer("wc.json"))
ms = lambda v: size / v / 1e3
print(f"first search right after the open (index being built): {ms(statistics.median(first)):.0f} ms "
      f"({fmt(first)}); grep -F -c {ms(g):.0f} ms, wc -l {ms(w):.0f} ms; "
      f"kivpm's time / grep's {g / statistics.median(first):5.2f} (goal <= 1.0)")
PY
