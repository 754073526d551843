#!/usr/bin/env bash
# run.sh BUILD_DIR [RUNS]
# Start-up time: from starting the process to its main window being mapped,
# under a private Xvfb, for kivpm and for glogg on the same file, in one run.
# Prints the median of RUNS runs (default 9) of each and the ratio
# kivpm / glogg (the goal is at most 1).
set -u
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-9}
kivpm="$build/kivpm"
[ -x "$kivpm" ] || { echo "no $kivpm: build the kivpm target first" >&2; exit 1; }
have_glogg=1
command -v glogg >/dev/null || have_glogg=0

. "$(dirname "$0")/../../tests/e2e/xlib.sh"
start_xvfb
# The same file for both: 20000 lines of a plausible log, about 1.6 MB.
file="$work/sample.log"
awk 'BEGIN { for (i = 1; i <= 20000; i++)
    printf "2026-12-22 13:%02d:%02d.%03d INFO  worker-%02d request %d served in %d ms from cache\n",
           (i / 60) % 60, i % 60, i % 1000, i % 16, i, (i * 7) % 300 }' >"$file"

# Milliseconds from the start of "$@" until a window of that process is
# mapped. xdotool's own --sync polls only twice a second, too coarse for
# this, so the loop polls the same query (--onlyvisible --pid) itself.
measure() {
    local cfg="$work/config.$RANDOM$RANDOM"
    mkdir -p "$cfg"
    local t0 t1
    t0=$(date +%s%N)
    XDG_CONFIG_HOME="$cfg" "$@" >/dev/null 2>&1 &
    app_pid=$!
    until xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            echo "process ended before it showed a window: $*" >&2
            app_pid=""
            return 1
        fi
        sleep 0.005   # leave the CPU to the program being measured
    done
    t1=$(date +%s%N)
    kill "$app_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    echo $(( (t1 - t0) / 1000000 ))
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# One discarded run of each warms the caches.
measure "$kivpm" "$file" >/dev/null || exit 1
[ "$have_glogg" = 1 ] && { measure glogg "$file" >/dev/null || have_glogg=0; }

: >"$work/kivpm.ms"; : >"$work/glogg.ms"
for _ in $(seq "$runs"); do
    measure "$kivpm" "$file" >>"$work/kivpm.ms" || exit 1
    [ "$have_glogg" = 1 ] && measure glogg "$file" >>"$work/glogg.ms"
done

k=$(median <"$work/kivpm.ms")
echo "start-up to mapped window, median of $runs runs, file $(wc -c <"$file") bytes:"
echo "  kivpm  ${k} ms   (runs: $(tr '\n' ' ' <"$work/kivpm.ms"))"
if [ "$have_glogg" = 1 ] && [ -s "$work/glogg.ms" ]; then
    g=$(median <"$work/glogg.ms")
    echo "  glogg  ${g} ms   (runs: $(tr '\n' ' ' <"$work/glogg.ms"))"
    awk -v k="$k" -v g="$g" 'BEGIN { printf "  ratio kivpm/glogg = %.2f (goal <= 1)\n", k / g }'
else
    echo "  glogg not available: install it with scripts/install-deps.sh --bench"
fi
