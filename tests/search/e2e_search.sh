#!/usr/bin/env bash
# e2e_search.sh KIVPM_BINARY
# The real program under its own X server: Alt+S, S opens Text Search; the
# typed target and Enter start the scan; the Search Result dialog appears;
# Esc (Stop) closes it; F8 finds the next hit. After F3 the stored top row
# must be the one that centres the second hit.
set -u
bin=${1:?usage: e2e_search.sh KIVPM_BINARY}
. "$(dirname "$0")/../e2e/xlib.sh"
start_xvfb

file="$work/sample.txt"
for i in $(seq 1 3000); do
    if [ "$i" -eq 1000 ] || [ "$i" -eq 2000 ]; then echo "line $i holds the needle"; else echo "line $i"; fi
done >"$file"
start_app "KIVPM : $file" "$file"
sleep 0.5

xdotool key alt+s
sleep 0.3
xdotool key s
dlg=$(window_named "Text Search")
[ -n "$dlg" ] || fail "Alt+S, S showed no Text Search dialog"
xdotool type --delay 20 "needle"
xdotool key Return
res=$(window_named "Search Result")
[ -n "$res" ] || fail "no Search Result dialog after Start"
import -window root "${KV_SHOT:-$work/first-hit.png}" 2>/dev/null || true
xdotool key Escape
wait_gone "Search Result" || fail "Stop did not close the result dialog"

xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key F8
res2=$(window_named "Search Result")
[ -n "$res2" ] || fail "F8 after Stop showed no result"
xdotool key Escape
wait_gone "Search Result" || fail "Stop did not close the second result dialog"

xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
list=$(record_hex Talvex.kivPM32 Filelist)
top=$(le32 "$list" 4)
# Row 1999 is centred: the top row lies less than a page above it.
[ "$top" -gt 1900 ] && [ "$top" -le 1999 ] || fail "top row $top after F8 found line 2000"
echo "PASS: Search found line 1000, F8 after Stop found line 2000 (top row $top)"
