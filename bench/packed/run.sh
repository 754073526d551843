#!/usr/bin/env bash
# `kivpm LOG.gz` (and its xz, zstd and bzip2 forms), End: the milliseconds
# until the log's last line is the bottom row painted, beside the tool's
# `-dc LOG.gz | wc -l` on the same file in the same run (goal: <= 1.0x for
# gzip and zstd, <= 0.5x for xz and bzip2), then the median and the slowest
# jump to a random line with its repaint (goal: <= 20 ms). The log is
# PACKED_BENCH_LOG (default: a log of PACKED_BENCH_MB megabytes, default 300,
# made by make_log.py with a line of its own at the end); its packed forms
# are made once in PACKED_BENCH_DIR (default: a temporary folder), as
# PACKED_BENCH_FORMATS says (default "gzip zstd xz bzip2").
#   bench/packed/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin=$(bench_binary "$build" packed packed_bench)
dir="${PACKED_BENCH_DIR:-}"
own_dir=0
if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/var/tmp}/kvpacked.XXXXXX")"
  own_dir=1
fi
mkdir -p "$dir"
cleanup() { rm -rf "$dir/cache" "$dir/config"; [ "$own_dir" -eq 0 ] || rm -rf "$dir"; }
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
log="${PACKED_BENCH_LOG:-}"
if [ -z "$log" ]; then
  log="$dir/packed.log"
  if [ ! -s "$log" ]; then
    python3 "$(dirname "$0")/../make_log.py" "$log" $((${PACKED_BENCH_MB:-300} * 1024 * 1024))
    echo "the very last line of the packed log" >>"$log"
  fi
fi
last=$(tail -n 1 "$log")
base="$dir/$(basename "$log")"
pack() {  # pack FORMAT: the packed form of the log, made once; its name
  case "$1" in
    gzip) f="$base.gz"; [ -s "$f" ] || gzip -6 -c "$log" >"$f" ;;
    zstd) f="$base.zst"; [ -s "$f" ] || zstd -q -3 -T0 -c "$log" >"$f" ;;
    xz) f="$base.xz"; [ -s "$f" ] || xz -T0 -c "$log" >"$f" ;;
    bzip2) f="$base.bz2"; [ -s "$f" ] || { command -v lbzip2 >/dev/null && lbzip2 -c "$log" >"$f" || bzip2 -c "$log" >"$f"; } ;;
  esac
  echo "$f"
}
ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "log of $(stat -c %s "$log") bytes, $(nproc) cores, page cache warm, median of 3 (a shared machine: see the load)"
uptime
for fmt in ${PACKED_BENCH_FORMATS:-gzip zstd xz bzip2}; do
  f=$(pack "$fmt")
  cat "$f" >/dev/null # into the page cache
  tool=$fmt
  wcs=(); kvs=(); jumps=()
  for _ in 1 2 3; do
    t0=$(ms); "$tool" -dc "$f" | wc -l >/dev/null; t1=$(ms)
    wcs+=($((t1 - t0)))
    rm -rf "$dir/cache"
    out=$("$bin" "$f" "$last" 2>/dev/null)
    kvs+=("$(echo "$out" | sed -n 1p)")
    jumps+=("$(echo "$out" | sed -n 2p)")
  done
  wc_ms=$(printf '%s\n' "${wcs[@]}" | median)
  kv_ms=$(printf '%s\n' "${kvs[@]}" | median)
  echo "$fmt: $(stat -c %s "$f") bytes"
  echo "  $tool -dc | wc -l      $wc_ms ms   (runs: ${wcs[*]})"
  echo "  kivpm, End            $kv_ms ms   (runs: ${kvs[*]}; to the last line painted)"
  awk -v a="$kv_ms" -v b="$wc_ms" 'BEGIN { printf "  ratio %.2f\n", a / b }'
  echo "  jump to a random line, median and slowest of 20 (ms): ${jumps[*]}"
  rm -rf "$dir/cache"
done
