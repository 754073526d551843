#!/usr/bin/env bash
# utf16_search.sh KIVPM_BINARY
# A UTF-16LE file with a byte-order mark, opened by the real program under
# its own X server: it is read as UTF-16 without a choice, so the typed
# target is found (Alt+S, S, Enter), F8 finds the next hit, and after F3
# the stored top row centres the second hit. Read as bytes the target
# would not be found at all (a zero after every letter).
set -u
bin=${1:?usage: e2e_search.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/sample16.txt"
python3 - "$file" <<'PY'
import sys
lines = []
for i in range(1, 3001):
    lines.append(f"line {i} holds the needle" if i in (1000, 2000) else f"line {i} caf\u00e9")
open(sys.argv[1], "wb").write("\r\n".join(lines).encode("utf-16") + "\r\n".encode("utf-16-le"))
PY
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
echo "PASS: in UTF-16 Search found line 1000, F8 found line 2000 (top row $top)"
