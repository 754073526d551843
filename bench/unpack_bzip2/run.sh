#!/usr/bin/env bash
# The bzip2 decoder on a big log's bzip2, its lines counted, beside
# `bzip2 -dc F | wc -l` and `lbzip2 -dc F | wc -l` in the same run (goal:
# <= 0.5x bzip2): the median of BZ2_BENCH_RUNS runs (default 3) of each,
# page cache warm, and each decoder's peak resident memory.
#   bench/unpack_bzip2/run.sh BUILD_DIR
# BZ2_BENCH_FILE: a .bz2 file to decode; else BZ2_BENCH_LOG (a log, default
# one of BZ2_BENCH_MB megabytes, 3000, made by make_log.py) is packed here,
# by lbzip2 -9 when it is installed (one stream of 900 k blocks, as
# bzip2 -9 writes it, only sooner), else by bzip2 -9.
# BZ2_BENCH_THREADS: the decoder's threads (default: the processors).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin=$(bench_binary "$build" unpack_bzip2 unpack_bzip2_bench)
runs=${BZ2_BENCH_RUNS:-3}
threads=${BZ2_BENCH_THREADS:-$(nproc)}
dir="$(mktemp -d "${TMPDIR:-/var/tmp}/kvbz2.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
packed="${BZ2_BENCH_FILE:-}"
if [ -z "$packed" ]; then
  log="${BZ2_BENCH_LOG:-}"
  if [ -z "$log" ]; then
    log="$dir/big.log"
    python3 "$(dirname "$0")/../make_log.py" "$log" $((${BZ2_BENCH_MB:-3000} * 1000000))
  fi
  packed="$dir/big.log.bz2"
  if command -v lbzip2 >/dev/null; then lbzip2 -9 -c "$log" >"$packed"; else bzip2 -9 -c "$log" >"$packed"; fi
  [ "$log" = "$dir/big.log" ] && rm -f "$log"
fi
cat "$packed" >/dev/null # into the page cache

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ms() { echo $(($(date +%s%N) / 1000000)); }
# peer NAME COMMAND...: COMMAND's output piped to wc -l, runs times; the
# median milliseconds and the decoder's largest peak memory, in $dir/NAME.
peer() {
  local name="$1"; shift
  : >"$dir/$name.ms"; : >"$dir/$name.kib"
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(ms)
    /usr/bin/time -f %M -o "$dir/$name.rss" "$@" "$packed" | wc -l >"$dir/$name.lines"
    t1=$(ms)
    echo $((t1 - t0)) >>"$dir/$name.ms"
    cat "$dir/$name.rss" >>"$dir/$name.kib"
  done
}
ours() {
  : >"$dir/ours.ms"; : >"$dir/ours.kib"
  for _ in $(seq "$runs"); do
    read -r t lines kib < <("$bin" "$packed" "$threads")
    echo "$t" >>"$dir/ours.ms"; echo "$kib" >>"$dir/ours.kib"; echo "$lines" >"$dir/ours.lines"
  done
}
# Taken in turns, so that a change in the machine's load falls on each.
peer bzip2 bzip2 -dc
ours
have_lbzip2=0
if command -v lbzip2 >/dev/null; then have_lbzip2=1; peer lbzip2 lbzip2 -dc -n "$threads"; fi

row() { # NAME LABEL
  printf '%-28s %7s ms  peak %6s KiB  %s lines\n' "$2" "$(median <"$dir/$1.ms")" \
    "$(sort -n "$dir/$1.kib" | tail -1)" "$(cat "$dir/$1.lines")"
}
echo "$(stat -c %s "$packed") bytes of bzip2, page cache warm, median of $runs; the machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
row bzip2 "bzip2 -dc | wc -l"
[ "$have_lbzip2" -eq 1 ] && row lbzip2 "lbzip2 -dc -n $threads | wc -l"
row ours "kivpm, $threads threads"
if [ "$(cat "$dir/ours.lines")" != "$(cat "$dir/bzip2.lines")" ]; then
  echo "the line counts differ" >&2
  exit 1
fi
awk -v a="$(median <"$dir/ours.ms")" -v b="$(median <"$dir/bzip2.ms")" \
  'BEGIN { printf "ratio to bzip2 %.2f (goal <= 0.50)\n", a / b }'
