#!/usr/bin/env bash
# The search on a 3 GB log read from disk through the document's block
# cache (page cache warm), in one run beside its peers:
#   - the scan on one thread and on several, for a literal and \d{3}-\d{4},
#     and literals of rare and of common letters with case and without (the
#     default search), one of them in no line (every other target only on
#     the last line, so every row is tested)
#   - \d{3}-\d{4} in the hex view, on one thread and on several
#   - the first search right after the open, the index still being built
#   - `rg -c`, `rg -c -i`, `grep -c -F`, `grep -c -F -i` and `wc -l` on the
#     same file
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
  echo "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log ZQXJ-END-MARKER" >> "$log"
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
# The literals, with case and without; grep -c ends with 1 on no line.
time_peer --tries 5 "$tmp/rg2.json" rg -c -F ZQXJ-END-MARKER "$log"
time_peer --tries 5 "$tmp/rg3.json" rg -c -F -i ZQXJ-END-MARKER "$log"
time_peer --any-status --tries 5 "$tmp/rg4.json" rg -c -F abcdefghijklmno "$log"
time_peer --any-status --tries 5 "$tmp/rg5.json" rg -c -F -i abcdefghijklmno "$log"
time_peer --tries 5 "$tmp/rg6.json" rg -c -F -i xyzzy "$log"
time_peer --tries 5 "$tmp/gr2.json" grep -c -F ZQXJ-END-MARKER "$log"
time_peer --tries 5 "$tmp/gr3.json" grep -c -F -i ZQXJ-END-MARKER "$log"
time_peer --any-status --tries 5 "$tmp/gr4.json" grep -c -F abcdefghijklmno "$log"
time_peer --any-status --tries 5 "$tmp/gr5.json" grep -c -F -i abcdefghijklmno "$log"
time_peer --tries 5 "$tmp/gr6.json" grep -c -F -i xyzzy "$log"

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
hex_many = runs["BM_BigHexScan/0/real_time"]
hex_one = runs["BM_BigHexScan/1/real_time"]
text_many = runs["BM_BigScan/1/0/real_time"]
print(f"\\d{{3}}-\\d{{4}} hex view  threads {fmt(hex_many)}   one thread {fmt(hex_one)}; "
      f"to the text view {statistics.median(hex_many) / statistics.median(text_many):5.2f} "
      f"(goal >= 0.25)")
# The literals: case ignored (the default search) against the same search
# with case, and against rg -c -i; every scan on one thread against grep -F.
print("literals: threads / one thread; ratios of the threaded scan")
for kc, ki, name in ((2, 3, "ZQXJ-END-MARKER"), (4, 5, "abcdefghijklmno"), (0, 6, "XYZZY")):
    wc = statistics.median(runs[f"BM_BigScan/{kc}/0/real_time"])
    for k, case in ((kc, "case"), (ki, "no case")):
        many = runs[f"BM_BigScan/{k}/0/real_time"]
        one = runs[f"BM_BigScan/{k}/1/real_time"]
        m, o = statistics.median(many), statistics.median(one)
        rg = statistics.median(peer(f"rg{k}.json"))
        g = statistics.median(peer(f"gr{k}.json"))
        line = (f"{name:<16} {case:<8} threads {fmt(many)}  one {fmt(one)}  "
                f"{'rg -c -i' if k == ki else 'rg -c'} {rg:6.0f}  "
                f"{'grep -c -F -i' if k == ki else 'grep -c -F'} {g:6.0f}")
        print(line)
        if k == ki:
            print(f"{'':<16}          time to the search with case {wc / m:5.2f} (goal <= 1.1), "
                  f"to rg -c -i {m / rg:5.2f} (goal >= 3), one thread to grep -c -F -i "
                  f"{o / g:5.2f} (goal >= 1.0)")
        else:
            print(f"{'':<16}          to rg -c {m / rg:5.2f}, one thread to grep -c -F "
                  f"{o / g:5.2f} (goal >= 1.0)")
first = runs["BM_FirstScanWhileLoading/iterations:3/real_time"]
g = statistics.median(peer("gr0.json"))
w = statistics.median(peer("wc.json"))
ms = lambda v: size / v / 1e3
print(f"first search right after the open (index being built): {ms(statistics.median(first)):.0f} ms "
      f"({fmt(first)}); grep -F -c {ms(g):.0f} ms, wc -l {ms(w):.0f} ms; "
      f"kivpm's time / grep's {g / statistics.median(first):5.2f} (goal <= 1.0)")
PY
