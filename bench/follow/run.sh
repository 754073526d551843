#!/usr/bin/env bash
# The delay from a line written by another process to that line painted at
# the bottom of the following view (1000 lines at 100 a second), beside
# tail -f on the same file writing to a pipe; then the resident memory after
# 10 million lines appended while following, beside the line index's growth.
#   bench/follow/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bin="$build/bench/follow/follow_bench"
[ -x "$bin" ] || bin="$(find "$build" -name follow_bench -type f -perm -u+x | head -1)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
seq 100 | sed 's/^/start /' >"$dir/view.log"
echo "delay from write to the line at the bottom (goal: <= 2x tail -f and <= 100 ms)"
"$bin" view "$dir/view.log" 1000
seq 100 | sed 's/^/start /' >"$dir/tail.log"
mkfifo "$dir/pipe"
"$bin" pipe 1000 <"$dir/pipe" &
reader=$!
tail -n0 -f "$dir/tail.log" >"$dir/pipe" &
tailer=$!
sleep 0.5 # tail must be watching before the first line
"$bin" write "$dir/tail.log" 1000 100
wait "$reader" || true
kill "$tailer" 2>/dev/null || true
echo "memory while following 10 million appended lines (goal: nothing but the index grows)"
seq 100 | sed 's/^/start /' >"$dir/mem.log"
"$bin" memory "$dir/mem.log" 10000000
