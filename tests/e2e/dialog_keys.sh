#!/usr/bin/env bash
# dialog_keys.sh KIVPM_BINARY
# Each dialog of the real program, driven by real key strokes: Enter and
# keypad Enter press the default button wherever the focus is (a clicked
# colour list, a typed size, a check box), Esc presses Cancel, and Pick's
# list acts on Enter once. What the dialogs set is read back from the
# profile at the end.
set -u
bin=${1:?usage: dialog_keys.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

for name in one two three; do
    for i in $(seq 1 400); do echo "$name line $i"; done >"$work/$name.log"
done
file="$work/one.log"

# menu KEY KEY: a menu command from the main window.
menu() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.2
    xdotool key "$1"
    sleep 0.3
    xdotool key "$2"
}
# opens TITLE KEY...: the dialog TITLE is open (focused); its id in $dlg.
opens() {
    local title=$1
    dlg=$(dlg_wait "$title")
    [ -n "$dlg" ] || fail "no \"$title\" dialog; output: $(cat "$work/out.log")"
}
# closes_on TITLE KEY: KEY closes the dialog TITLE.
closes_on() {
    xdotool key "$2"
    dlg_gone "$1" || fail "$2 left \"$1\" open"
}
# click_at WINDOW FX FY: a click at that fraction (percent) of the window.
click_at() {
    dlg_geometry "$1"
    xdotool mousemove $((gx + gw * $2 / 100)) $((gy + gh * $3 / 100)) click 1
    sleep 0.3
}
# open_file PATH: File > Open, the path typed, Enter.
open_file() {
    menu alt+f o
    opens "$open_title"
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    closes_on "$open_title" Return
    wait_title "$wid" "KIVPM : $1" || fail "Enter in the Open dialog showed \"$shown\", not $1"
}

start_app "KIVPM : $file" "$file"
sleep 0.5

# Set Colors: a colour clicked in each list, then Enter or keypad Enter.
menu alt+o c
opens "Set Colors"
click_at "$dlg" 26 38
closes_on "Set Colors" Return
menu alt+o c
opens "Set Colors"
click_at "$dlg" 75 38
closes_on "Set Colors" KP_Enter
menu alt+o c
opens "Set Colors"
click_at "$dlg" 26 30
closes_on "Set Colors" Escape

# Set Tabs: a width typed, keypad Enter; Esc.
menu alt+o t
opens "Set Tabs"
xdotool key ctrl+a BackSpace
xdotool type 5
closes_on "Set Tabs" KP_Enter
menu alt+o t
opens "Set Tabs"
closes_on "Set Tabs" Escape

# The font dialog: a size typed in the Size field, Enter.
menu alt+o f
opens "Select Font"
xdotool key alt+s
sleep 0.2
xdotool key ctrl+a
xdotool type 14
closes_on "Select Font" Return

# Text Search: Enter on a check box starts; the result closes on Esc.
menu alt+s s
opens "Text Search"
xdotool key ctrl+a
xdotool type --delay 10 "line 7"
xdotool key Tab
sleep 0.2
closes_on "Text Search" Return
opens "Search Result"
closes_on "Search Result" Escape
menu alt+s s
opens "Text Search"
closes_on "Text Search" Escape

# The message box: a target not found, its box closed by Enter, then by Esc.
for key in Return Escape; do
    menu alt+s s
    opens "Text Search"
    xdotool key ctrl+a
    xdotool type --delay 10 "not in the file"
    closes_on "Text Search" KP_Enter
    opens "Search Result"
    closes_on "Search Result" "$key"
done

# File Information: Enter, then Esc.
for key in Return Escape; do
    menu alt+f i
    opens "File Information"
    closes_on "File Information" "$key"
done

# Pick: with two.log and one.log on the list, Down and Enter take one.log
# back; acting twice would take two.log instead.
menu alt+f o
# The dialog's title is the only visible one not starting with KIVPM: look
# until it shows (the main window alone is visible until then).
open_title=""
for _ in $(seq 100); do
    open_title=$(xdotool search --onlyvisible --name . 2>/dev/null |
        while read -r w; do n=$(xdotool getwindowname "$w"); [ -n "$n" ] && [ "${n#KIVPM}" = "$n" ] && echo "$n"; done | head -n1)
    [ -n "$open_title" ] && break
    sleep 0.1
done
[ -n "$open_title" ] || fail "File > Open showed no dialog"
xdotool key Escape
dlg_gone "$open_title" || fail "Esc left the Open dialog open"
open_file "$work/two.log"
open_file "$work/three.log"
menu alt+f p
opens "Select Previous File"
xdotool key Down
sleep 0.2
closes_on "Select Previous File" Return
wait_title "$wid" "KIVPM : $file" || fail "Enter in Pick showed \"$shown\", not one.log"
menu alt+f p
opens "Select Previous File"
closes_on "Select Previous File" Escape
wait_title "$wid" "KIVPM : $file" || fail "Esc in Pick changed the file to \"$shown\""

xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
rec=$(record_hex Talvex.kivPM32 Settings)
[ -n "$rec" ] || fail "no settings stored"
size=$(le32 "$rec" 56)
fore=$(le32 "$rec" 60)
back=$(le32 "$rec" 64)
tabs=$(le32 "$rec" 72)
# Palegray (15) on black (-1) at the start: both lists were set.
[ "$fore" -ne 15 ] || fail "Enter after clicking a text colour did not set it"
[ "$back" -ne $((0xFFFFFFFF)) ] || fail "keypad Enter after clicking a background did not set it"
[ "$tabs" -eq 5 ] || fail "keypad Enter in Set Tabs stored width $tabs, not 5"
[ "$size" -eq 140 ] || fail "Enter in the font dialog's size field stored $size tenths, not 140"
echo "PASS: Enter, keypad Enter and Esc in every dialog"
