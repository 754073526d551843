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
"$source_bin" "$file" >>"$work/out.log" 2>&1 &
source_pid=$!
src_wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^kv-drag-source$' | head -n1)
[ -n "$src_wid" ] || fail "the drag source did not appear"
xdotool windowmove "$src_wid" 0 0
sleep 0.5

# drag MODIFIER: press in the source, move over kivpm in steps, release.
drag() {
    [ -n "$1" ] && xdotool keydown "$1"
    xdotool mousemove 100 100 mousedown 1
    for x in 150 250 350 450 550 600; do
        xdotool mousemove "$x" 300
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    [ -n "$1" ] && xdotool keyup "$1"
    sleep 0.5
}

drag ctrl
shown=$(xdotool getwindowname "$kivpm_wid")
[ "$shown" = "Talvex 32-bit KIV for PM" ] || fail "a drag with Ctrl held was taken: title \"$shown\""

drag ""
for _ in $(seq 50); do
    shown=$(xdotool getwindowname "$kivpm_wid")
    [ "$shown" = "KIVPM : $file" ] && break
    sleep 0.1
done
kill "$source_pid" 2>/dev/null
[ "$shown" = "KIVPM : $file" ] || fail "after the drop the title is \"$shown\"; output: $(cat "$work/out.log")"
xdotool key --window "$kivpm_wid" F3 2>/dev/null || xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc"
echo "PASS: a file dragged from another program opened on the drop; a drag with Ctrl held was refused"
