#!/usr/bin/env bash
# help_focus.sh KIVPM_BINARY
# F1 shows the help window without taking the keyboard focus: in the main
# window the next key (F3) still ends the program, in File Information Esc
# still closes the dialog, whose F1 shows the File Information panel. The
# first showing lies wholly on the screen at its usual size, beside or over
# the window it is for; a click in it gives it the focus.
set -u
bin=${1:?usage: help_focus.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb

help_title="Help for Talvex KIV for PM"
role_of() { xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p'; }
# geometry WINDOW: sets x y w h (the window's place on the screen).
geometry() {
    local info
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
}
wait_help() {
    hwid=$(timeout 10 xdotool search --sync --onlyvisible --name "^$help_title\$" | head -n1)
    [ -n "$hwid" ] || fail "$1 opened no window titled \"$help_title\"; output: $(cat "$work/out.log")"
}
# on_screen WHAT: fails unless x y w h lie wholly on the 1024x768 screen.
on_screen() {
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] ||
        fail "$1 at $x,$y ${w}x$h is not wholly on the 1024x768 screen"
}
# wait_focus WINDOW: up to 3 s for the keyboard focus to be on WINDOW.
wait_focus() {
    for _ in $(seq 30); do
        [ "$(xdotool getwindowfocus)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
printf 'a line of text\n' >"$work/f.txt"

# 1. The main window.
start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5
xdotool key F1
wait_help "F1 in the main window"
sleep 0.5
[ "$(xdotool getwindowfocus)" = "$wid" ] || fail "F1 moved the focus to $(xdotool getwindowfocus), not kept on the main window $wid"
geometry "$wid"
mx=$x my=$y mw=$w mh=$h
geometry "$hwid"
[ "$w" -ge 400 ] && [ "$h" -ge 300 ] || fail "the help window is squeezed to ${w}x$h"
on_screen "the help window"
# Beside (touching) or over the main window, not somewhere else.
[ "$x" -le $((mx + mw)) ] && [ $((x + w)) -ge "$mx" ] && [ "$y" -le $((my + mh)) ] && [ $((y + h)) -ge "$my" ] ||
    fail "the help window at $x,$y ${w}x$h is neither beside nor over the main window at $mx,$my ${mw}x$mh"
# A click gives the help window the focus; Esc, a real key, then closes it.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
wait_focus "$hwid" || fail "a click in the help window left the focus on $(xdotool getwindowfocus)"
xdotool key Escape
wait_gone "$help_title" || fail "Esc left the help window open"
# F1 again, then F3 at once: the main window has the key and ends.
focus "$wid"
xdotool key F1
wait_help "F1 the second time"
sleep 0.3
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "F3 after F1 did not end kivpm (exit code $rc)"

# 2. File Information: F1 shows its own panel, and Esc closes the dialog.
start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5
menu_item "$wid" i
dlg=$(timeout 10 xdotool search --sync --onlyvisible --name '^File Information$' | head -n1)
[ -n "$dlg" ] || fail "File Info did not open the File Information dialog"
wait_focus "$dlg" || fail "the File Information dialog does not have the focus"
xdotool key F1
wait_help "F1 in File Information"
for _ in $(seq 30); do
    [ "$(role_of "$hwid")" = "panel-4000" ] && break
    sleep 0.1
done
[ "$(role_of "$hwid")" = "panel-4000" ] || fail "F1 in File Information showed $(role_of "$hwid"), not its panel"
sleep 0.3
[ "$(xdotool getwindowfocus)" = "$dlg" ] || fail "F1 in File Information moved the focus to $(xdotool getwindowfocus)"
geometry "$hwid"
on_screen "the help window over File Information"
xdotool key Escape
wait_gone 'File Information' || fail "Esc after F1 did not close File Information"
focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
grep -q "help library" "$work/out.log" && fail "the help library was not loaded: $(cat "$work/out.log")"
echo "PASS: F1 keeps the focus; the help window opens on the screen beside or over its owner; File Information has its panel"
