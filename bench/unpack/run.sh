#!/usr/bin/env bash
# A compressed log decoded into its spool: the milliseconds until the spool
# is complete, beside the format's own tool `TOOL -dc F | wc -l` on the same
# file in the same run (medians of UNPACK_BENCH_RUNS runs, default 3), and
# the decode's peak resident memory. The log is UNPACK_BENCH_LOG (default:
# a generated one of UNPACK_BENCH_MB megabytes, default 3000); its gzip -6,
# bzip2, xz -T0 and zstd -3 forms are made in UNPACK_BENCH_DIR (default a
# temporary folder), used again if already there and newer than the log, and
# removed at the end unless UNPACK_BENCH_KEEP=1.
#   bench/unpack/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin=$(bench_binary "$build" unpack unpack_bench)
runs=${UNPACK_BENCH_RUNS:-3}
work="$(mktemp -d "${TMPDIR:-/var/tmp}/kvunpack.XXXXXX")"
dir="${UNPACK_BENCH_DIR:-$work}"
mkdir -p "$dir"
cleanup() {
  rm -rf "$work"
  if [ "${UNPACK_BENCH_KEEP:-0}" != 1 ]; then
    rm -f "$dir/log.gz" "$dir/log.bz2" "$dir/log.xz" "$dir/log.zst"
  fi
}
trap cleanup EXIT
# The spool goes where the program puts it: the cache folder, on disk.
export XDG_CACHE_HOME="$work/cache" LC_ALL=C
log="${UNPACK_BENCH_LOG:-}"
if [ -z "$log" ]; then
  log="$work/big.log"
  python3 "$(dirname "$0")/../make_log.py" "$log" $((${UNPACK_BENCH_MB:-3000} * 1000 * 1000))
fi
make_form() { # NAME COMMAND...: $dir/NAME made from the log by COMMAND
  local out="$dir/$1"; shift
  if [ ! -s "$out" ] || [ "$out" -ot "$log" ]; then
    "$@" <"$log" >"$out.part" && mv "$out.part" "$out"
  fi
}
make_form log.gz gzip -6 -c
make_form log.bz2 bzip2 -c
make_form log.xz xz -T0 -c
make_form log.zst zstd -q -3 -c
ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "log of $(stat -c %s "$log") bytes, page cache warm, medians of $runs runs;"
echo "the machine may be shared with other builds and benchmarks"
printf '%-6s %12s %12s %10s %7s %10s\n' form packed "TOOL|wc ms" "spool ms" ratio "peak MiB"
for form in gz:gzip bz2:bzip2 xz:xz zst:zstd; do
  ext=${form%%:*} tool=${form#*:}
  f="$dir/log.$ext"
  cat "$f" >/dev/null # into the page cache
  peer=() kv=() mem=()
  for _ in $(seq "$runs"); do
    t0=$(ms); "$tool" -dc "$f" | wc -l >/dev/null; t1=$(ms)
    peer+=($((t1 - t0)))
    read -r k bytes state peak < <("$bin" "$f") || { echo "$f: $state" >&2; exit 1; }
    kv+=("$k") mem+=("$peak")
  done
  p=$(printf '%s\n' "${peer[@]}" | median)
  k=$(printf '%s\n' "${kv[@]}" | median)
  m=$(printf '%s\n' "${mem[@]}" | median)
  printf '%-6s %12s %12s %10s %7s %10s\n' "$tool" "$(stat -c %s "$f")" "$p" "$k" \
    "$(awk -v a="$k" -v b="$p" 'BEGIN { printf "%.2f", a / b }')" "$m"
done
