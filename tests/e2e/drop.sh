#!/usr/bin/env bash
# drop.sh KIVPM_BINARY DRAG_SOURCE_BINARY
# Drags a file from another program's window onto kivpm with the mouse (a
# real X drag-and-drop): kivpm must show that file, and a drag with Ctrl
# held must be refused.
set -u
bin=${1:?usage: drop.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
source_bin=${2:?usage: drop.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/dropped.txt"
for i in $(seq 1 200); do echo "dropped line $i"; done >"$file"

start_app "Talvex 32-bit KIV for PM" -n
kivpm_wid=$wid
xdotool windowmove "$kivpm_wid" 400 200
start_source "$file"

drag ctrl
shown=$(xdotool getwindowname "$kivpm_wid")
[ "$shown" = "Talvex 32-bit KIV for PM" ] || fail "a drag with Ctrl held was taken: title \"$shown\""

# Ctrl let go over the window: the drag is asked about again and taken.
drag ctrl let-go
wait_title "$kivpm_wid" "KIVPM : $file" ||
    fail "Ctrl let go over kivpm, then dropped: the title is \"$shown\"; output: $(cat "$work/out.log")"

# A plain drag of another file.
kill "$source_pid" 2>/dev/null
wait "$source_pid" 2>/dev/null
file2="$work/second.txt"
echo "second file" >"$file2"
start_source "$file2"
drag ""
wait_title "$kivpm_wid" "KIVPM : $file2" || fail "after the drop the title is \"$shown\"; output: $(cat "$work/out.log")"
kill "$source_pid" 2>/dev/null
xdotool windowfocus --sync "$kivpm_wid" 2>/dev/null || xdotool windowfocus "$kivpm_wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc"
echo "PASS: a drag with Ctrl held was refused, taken once Ctrl was let go over the window; a plain drag opened its file"
