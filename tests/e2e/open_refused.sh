#!/usr/bin/env bash
# open_refused.sh KIVPM_BINARY
# A file that cannot be shown (a device) chosen in the Open dialog: a box names
# it with the reason, and after Enter the window still shows the file it
# showed, with its title, and File Info still opens. Named on the command
# line, the box comes first and the window then stays empty.
set -u
bin=${1:?usage: open_refused.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb

product="Talvex 32-bit KIV for PM"
printf 'a line\n' >"$work/f.txt"

start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5
for name in /dev/null; do
    open_in_dialog "$wid" "$name"
    box=$(wait_window "$product" "$wid") ||
        fail "$name: no box said why it cannot be shown (the window is titled \"$(xdotool getwindowname "$wid")\")"
    focus "$box"
    xdotool key Return
    wait_gone "$product" "$box" || fail "$name: Enter left the box open"
    [ "$(xdotool getwindowname "$wid")" = "KIVPM : $work/f.txt" ] ||
        fail "$name: the title became \"$(xdotool getwindowname "$wid")\""
done
# File Info is still there for the file shown.
menu_item "$wid" i
fi_dlg=$(timeout 10 xdotool search --sync --onlyvisible --name '^File Information$' | head -n1)
[ -n "$fi_dlg" ] || fail "File Info did not open after the refused files"
xdotool key Escape
wait_gone 'File Information' "$fi_dlg" || fail "Esc left File Information open"
focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc"

# On the command line: the box, then the empty window.
"$bin" /dev/null >>"$work/out.log" 2>&1 &
app_pid=$!
box=$(wait_window "$product") || fail "kivpm /dev/null showed no box; output: $(cat "$work/out.log")"
focus "$box"
xdotool key Return
wait_gone "$product" "$box" || fail "Enter left the start-up box open"
wid=$(wait_window "$product" "$box") || fail "no empty window after the start-up box"
focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm /dev/null ended with $rc"
echo "PASS: a file that cannot be shown is named in a box and the file shown stays"
