#!/usr/bin/env bash
# `cat LOG | kivpm`, End: the milliseconds until the log's last line is the
# bottom row painted, beside `cat LOG | wc -l` on the same file in the same
# run (goal: <= 1.2x). The log is PIPE_BENCH_MB megabytes (default 3000),
# made of copies of a generated log with a line of its own at the end.
#   bench/pipe/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin=$(bench_binary "$build" pipe pipe_bench)
mb=${PIPE_BENCH_MB:-3000}
dir="$(mktemp -d "${TMPDIR:-/var/tmp}/kvpipe.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
python3 "$(dirname "$0")/../make_log.py" "$dir/part.log" $((100 * 1024 * 1024))
log="$dir/big.log"
: >"$log"
for _ in $(seq $(((mb + 99) / 100))); do cat "$dir/part.log" >>"$log"; done
last="the very last line of the piped log"
echo "$last" >>"$log"
rm -f "$dir/part.log"
size=$(stat -c %s "$log")
cat "$log" >/dev/null # into the page cache
ms() { echo $(( $(date +%s%N) / 1000000 )); }
best_wc=""; best_kv=""
for _ in 1 2 3; do
  t0=$(ms); cat "$log" | wc -l >/dev/null; t1=$(ms)
  d=$((t1 - t0)); [ -z "$best_wc" ] || [ "$d" -lt "$best_wc" ] && best_wc=$d
  rm -rf "$dir/cache"
  k=$(cat "$log" | "$bin" "$last" 2>/dev/null)
  [ -z "$best_kv" ] || [ "$k" -lt "$best_kv" ] && best_kv=$k
done
echo "log of $size bytes, page cache warm, best of 3"
echo "cat | wc -l          $best_wc ms"
echo "cat | kivpm, End     $best_kv ms (to the last line painted)"
awk -v a="$best_kv" -v b="$best_wc" 'BEGIN { printf "ratio %.2f (goal <= 1.20)\n", a / b }'
