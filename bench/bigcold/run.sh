#!/usr/bin/env bash
# The literal scan of a loaded log larger than the machine's memory, read
# from disk (the page cache dropped before each run: root only), beside
# `dd` reading the same file and `rg -c`, each after the cache is dropped,
# in one run. The log is made of copies of a generated one in KV_COLD_DIR
# (default /tmp; KV_COLD_GB of it, default 30) and deleted at the end;
# KV_BIG_LOG names an existing log to use instead (kept).
#   bench/bigcold/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" bigsearch bigsearch_bench)"
[ -w /proc/sys/vm/drop_caches ] || { echo "bigcold: dropping the page cache needs root" >&2; exit 1; }
gb="${KV_COLD_GB:-30}"
tmp="$(mktemp -d "${KV_COLD_DIR:-/tmp}/bigcold.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
log="${KV_BIG_LOG:-}"
if [ -z "$log" ]; then
  free_kb=$(df -Pk "$tmp" | awk 'NR==2 {print $4}')
  if [ "$free_kb" -lt $(((gb + 2) * 1024 * 1024)) ]; then
    echo "bigcold: less than $((gb + 2)) GB free in $tmp" >&2; exit 1
  fi
  log="$tmp/log"
  python3 "$(dirname "$0")/../make_log.py" "$tmp/part" $((1 << 30))
  for _ in $(seq "$gb"); do cat "$tmp/part"; done > "$log"
  rm -f "$tmp/part"
  echo "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log" >> "$log"
fi
drop() { sync; echo 1 > /proc/sys/vm/drop_caches; }
cold() {  # cold NAME COMMAND...: seconds of COMMAND after the cache is dropped
  local t0 t1
  drop
  t0=$(date +%s%N)
  "${@:2}" >/dev/null 2>&1 || true
  t1=$(date +%s%N)
  echo "$1 $(((t1 - t0) / 1000000))" >> "$tmp/peers"
}
export KV_BENCH_LOG="$log" KV_BENCH_COLD=1 LC_ALL=C.UTF-8
"$bin" --benchmark_filter='BM_BigScanCold' --benchmark_repetitions=2 \
  --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null
for _ in 1 2; do
  cold dd dd if="$log" of=/dev/null bs=8M
  cold rg rg -c XYZZY "$log"
done
python3 - "$tmp" "$(stat -c %s "$log")" "$(awk '/MemTotal/ {printf "%.0f", $2 * 1024}' /proc/meminfo)" <<'PY'
import json, sys, os, statistics
tmp, size, mem = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ours = [b["real_time"] for b in json.load(open(os.path.join(tmp, "ours.json")))["benchmarks"]
        if b.get("run_type") == "iteration"]
peers = {}
for line in open(os.path.join(tmp, "peers")):
    n, ms = line.split()
    peers.setdefault(n, []).append(float(ms))
k, d, r = statistics.median(ours), statistics.median(peers["dd"]), statistics.median(peers["rg"])
print(f"log: {size / 1e9:.1f} GB, memory {mem / 1e9:.1f} GB; page cache dropped before each run; "
      f"medians of {len(ours)}")
print(f"kivpm literal scan {k / 1000:6.1f} s   dd {d / 1000:6.1f} s   rg -c {r / 1000:6.1f} s")
print(f"kivpm / dd {k / d:5.2f} (goal <= 1.1), rg / kivpm {r / k:5.2f}")
PY
