#!/usr/bin/env bash
# help.sh KIVPM_BINARY
# F1 in the main window opens the help window titled "Help for Talvex KIV
# for PM"; the Keys help item of the Help menu shows the keys panel (the
# window's role names the panel shown); Esc closes the help window, and F3
# then ends the program.
set -u
bin=${1:?usage: help.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

help_title="Help for Talvex KIV for PM"
role_of() { xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p'; }

start_app "Talvex 32-bit KIV for PM"
sleep 0.5
xdotool key F1
hwid=$(timeout 10 xdotool search --sync --onlyvisible --name "^$help_title\$" | head -n1)
[ -n "$hwid" ] || fail "F1 opened no window titled \"$help_title\"; output: $(cat "$work/out.log")"
[ "$(role_of "$hwid")" = "panel-30002" ] || fail "F1 in the main window showed $(role_of "$hwid"), not general help"

xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.3
xdotool key alt+h
sleep 0.5
xdotool key k
for _ in $(seq 50); do
    [ "$(role_of "$hwid")" = "panel-30003" ] && break
    sleep 0.1
done
[ "$(role_of "$hwid")" = "panel-30003" ] || fail "Keys help showed $(role_of "$hwid"), not the keys panel"

xdotool windowfocus --sync "$hwid" 2>/dev/null || xdotool windowfocus "$hwid"
sleep 0.3
xdotool key Escape
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$help_title\$" >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name "^$help_title\$" >/dev/null 2>&1 && fail "Esc left the help window open"

xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
grep -q "help library" "$work/out.log" && fail "the help library was not loaded: $(cat "$work/out.log")"
echo "PASS"
