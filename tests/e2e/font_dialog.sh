#!/usr/bin/env bash
# font_dialog.sh KIVPM_BINARY
# The font dialog opens on the font the window draws and OK without a
# change keeps it: with no font stored, Options > Font and Enter leave the
# Settings without a font; a font chosen with the keyboard (bold, 14
# points) and stored is the same record after the next start's Options >
# Font and Enter.
set -u
bin=${1:?usage: font_dialog.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/sample.txt"
for i in $(seq 1 40); do printf 'row %d of the sample\n' "$i"; done >"$file"
title="KIVPM : $file"

focus_main() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
}
# open_font_dialog: Options > Font ... with the keyboard; waits for it.
open_font_dialog() {
    focus_main
    xdotool key alt+o
    sleep 0.3
    xdotool key f
    dlg_need "Select Font" 10 >/dev/null
    sleep 0.2
}
font_dialog_gone() { wait_gone "Select Font" || fail "the font dialog did not close"; }
end_app() {
    focus_main
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "$1: ended with $rc; output: $(cat "$work/out.log")"
}
# The font part of the Settings record: the attributes (56 bytes) and the size.
font_of() {
    local s
    s=$(record_hex Talvex.kivPM32 Settings)
    [ -n "$s" ] || fail "$1: no Settings stored; profile: $(cat "$(profile_path)" 2>/dev/null)"
    echo "${s:0:120}"
}

# 1. No font stored: Enter in the dialog keeps the window's default font.
start_app "$title" "$file"
sleep 0.5
open_font_dialog
xdotool key Return
font_dialog_gone
end_app "first run"
s=$(font_of "first run")
[ "${s:0:4}" = "0000" ] || fail "OK without a change stored a font: ${s:0:64}"
[ "$(le32 "$s" 56)" -eq 10 ] || fail "OK without a change stored size $(le32 "$s" 56), not 10"

# 2. A font chosen with the keys: the family list first, then Bold, 14.
start_app "$title"
sleep 0.5
open_font_dialog
xdotool type --delay 80 "DejaVu Serif"
xdotool key Tab
sleep 0.2
xdotool type --delay 80 "Bold"
xdotool key Tab ctrl+a
xdotool type --delay 80 14
xdotool key Tab
sleep 0.2
xdotool key Return
font_dialog_gone
end_app "second run"
chosen=$(font_of "second run")
[ "$(le32 "$chosen" 56)" -eq 140 ] || fail "size $(le32 "$chosen" 56) stored, not 140"
face_hex=$(hex_of "DejaVu Serif")
[ "${chosen:16:${#face_hex}}" = "$face_hex" ] || fail "face not DejaVu Serif: $chosen"

# 3. After a start: the dialog opens on Bold 14 and Enter stores it unchanged.
start_app "$title"
sleep 0.5
open_font_dialog
xdotool key Return
font_dialog_gone
end_app "third run"
again=$(font_of "third run")
[ "$again" = "$chosen" ] || fail "OK without a change altered the stored font:
before $chosen
after  $again"
echo "font dialog: default kept, Bold 14 kept"
