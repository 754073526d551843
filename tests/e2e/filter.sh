#!/usr/bin/env bash
# filter.sh KIVPM_BINARY
# The real program under its own X server, with real keys: Ctrl+F opens the
# Filter dialog, the typed target and Enter open the filter window, Down
# moves to its second line, Enter shows that line in the main window, and F3
# there ends the program. The stored top row must be the one that centres
# the chosen line.
set -u
bin=${1:?usage: filter.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/sample.txt"
for i in $(seq 1 3000); do
    case $i in
    500 | 2000 | 2500) echo "line $i holds the needle" ;;
    *) echo "line $i" ;;
    esac
done >"$file"
start_app "KIVPM : $file" "$file"
sleep 0.5

wait_window() {   # wait_window TITLE: the id of a visible window so named
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

xdotool key ctrl+f
dlg=$(wait_window "Filter")
[ -n "$dlg" ] || fail "Ctrl+F showed no Filter dialog"
xdotool type --delay 20 "needle"
xdotool key Return
fw=$(wait_window 'Filter: 3 of [0-9]+ lines match "needle"')
[ -n "$fw" ] || fail "no filter window counting 3 lines; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
xdotool windowfocus --sync "$fw" 2>/dev/null || true
sleep 0.2
xdotool key Down
sleep 0.1
xdotool key Return
sleep 0.3

# F3 in the filter window ends the program as in the main one.
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
list=$(record_hex Talvex.kivPM32 Filelist)
top=$(le32 "$list" 4)
# Row 1999 (line 2000) is centred: the top row lies less than a page above it.
[ "$top" -gt 1900 ] && [ "$top" -le 1999 ] || fail "top row $top after choosing line 2000"
echo "PASS: Ctrl+F listed 3 lines, Down and Enter showed line 2000 (top row $top)"
