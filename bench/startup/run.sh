#!/usr/bin/env bash
# run.sh BUILD_DIR [RUNS]
# Start-up time: from starting the process to its main window being mapped,
# under a private Xvfb, for kivpm, for glogg on the same file and for a bare
# Qt 6 window (one QLabel, bench/startup/bare_window.cpp), in one run, the
# three taking turns. Prints the median and the range of RUNS runs (default
# 15) of each and the ratios kivpm / glogg (the goal is at most 1) and
# kivpm / bare Qt window (the goal is at most 1.15).
set -u
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-15}
kivpm="$build/kivpm"
[ -x "$kivpm" ] || { echo "no $kivpm: build the kivpm target first" >&2; exit 1; }
bare="$build/bench/startup/bare_window"
map_wait="$build/bench/startup/map_wait"
for b in "$bare" "$map_wait"; do
    [ -x "$b" ] || { echo "no $b: build the targets of bench/startup first" >&2; exit 1; }
done
have_glogg=1
command -v glogg >/dev/null || have_glogg=0

. "$(dirname "$0")/../../tests/e2e/xlib.sh"
start_xvfb
# The same file for all three: 20000 lines of a plausible log, about 1.6 MB.
file="$work/sample.log"
awk 'BEGIN { for (i = 1; i <= 20000; i++)
    printf "2026-12-22 13:%02d:%02d.%03d INFO  worker-%02d request %d served in %d ms from cache\n",
           (i / 60) % 60, i % 60, i % 1000, i % 16, i, (i * 7) % 300 }' >"$file"

# Milliseconds (to 0.1) from the start of "$@" until the X server maps a
# top-level window of it, as map_wait reports it (the server's own event,
# no polling), with a fresh configuration directory each time.
measure() {
    local cfg="$work/config.$RANDOM$RANDOM"
    mkdir -p "$cfg"
    local us
    us=$(XDG_CONFIG_HOME="$cfg" "$map_wait" "$@") || { echo "no window mapped: $*" >&2; return 1; }
    awk -v us="$us" 'BEGIN { printf "%.1f\n", us / 1000 }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# One discarded run of each warms the caches.
measure "$kivpm" "$file" >/dev/null || exit 1
measure "$bare" "$file" >/dev/null || exit 1
[ "$have_glogg" = 1 ] && { measure glogg "$file" >/dev/null || have_glogg=0; }

: >"$work/kivpm.ms"; : >"$work/glogg.ms"; : >"$work/bare.ms"
for _ in $(seq "$runs"); do
    measure "$kivpm" "$file" >>"$work/kivpm.ms" || exit 1
    measure "$bare" "$file" >>"$work/bare.ms" || exit 1
    [ "$have_glogg" = 1 ] && measure glogg "$file" >>"$work/glogg.ms"
done

range() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }

k=$(median <"$work/kivpm.ms")
b=$(median <"$work/bare.ms")
echo "start-up to mapped window, median of $runs runs, file $(wc -c <"$file") bytes:"
echo "  kivpm  ${k} ms   range $(range "$work/kivpm.ms")   (runs: $(tr '\n' ' ' <"$work/kivpm.ms"))"
echo "  bare   ${b} ms   range $(range "$work/bare.ms")   (runs: $(tr '\n' ' ' <"$work/bare.ms"))"
awk -v k="$k" -v b="$b" 'BEGIN { printf "  ratio kivpm/bare Qt window = %.2f (goal <= 1.15)\n", k / b }'
if [ "$have_glogg" = 1 ] && [ -s "$work/glogg.ms" ]; then
    g=$(median <"$work/glogg.ms")
    echo "  glogg  ${g} ms   range $(range "$work/glogg.ms")   (runs: $(tr '\n' ' ' <"$work/glogg.ms"))"
    awk -v k="$k" -v g="$g" 'BEGIN { printf "  ratio kivpm/glogg = %.2f (goal <= 1)\n", k / g }'
else
    echo "  glogg not available: install it with scripts/install-deps.sh --bench"
fi
