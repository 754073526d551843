#!/usr/bin/env bash
# appearance.sh KIVPM_BINARY PIXEL_TOOL
# Starts kivpm on a file, chooses red text on blue through the Set Colors
# dialog and tab width 4 through the Set Tabs dialog, from the Options menu
# with the keyboard, and ends it with F3: the profile's Settings must hold
# them. A second start must draw on blue and store them again.
set -u
bin=${1:?usage: appearance.sh KIVPM_BINARY PIXEL_TOOL}
pixel=${2:?usage: appearance.sh KIVPM_BINARY PIXEL_TOOL}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/tabs.txt"
for i in $(seq 1 50); do printf 'col\t%d\tof the sample\n' "$i"; done >"$file"
title="KIVPM : $file"

gone() { wait_gone "$1" || fail "the \"$1\" dialog did not close"; }

start_app "$title" "$file"
sleep 0.5

# Options > Color ...: Red under Foreground, Blue under Background, Set.
xdotool key alt+o
sleep 0.3
xdotool key c
dlg_need "Set Colors" 10 >/dev/null
xdotool type --delay 50 Red
xdotool key Tab
xdotool type --delay 50 Blue
xdotool key Tab space
gone "Set Colors"

# Options > Tabs ...: 4, Set with Enter.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.3
xdotool key alt+o
sleep 0.3
xdotool key t
dlg_need "Set Tabs" 10 >/dev/null
xdotool key ctrl+a BackSpace
xdotool type --delay 50 4
xdotool key Return
gone "Set Tabs"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "first run ended with $rc; output: $(cat "$work/out.log")"

check_settings() {
    local s
    s=$(record_hex Talvex.kivPM32 Settings)
    [ -n "$s" ] || fail "$1: no Settings stored; profile: $(cat "$(profile_path)" 2>/dev/null)"
    [ "$(le32 "$s" 60)" -eq 2 ] || fail "$1: foreground $(le32 "$s" 60) stored, not 2 (Red)"
    [ "$(le32 "$s" 64)" -eq 1 ] || fail "$1: background $(le32 "$s" 64) stored, not 1 (Blue)"
    [ "$(le32 "$s" 72)" -eq 4 ] || fail "$1: tab width $(le32 "$s" 72) stored, not 4"
}
check_settings "first run"

# The next start draws on blue: a corner of the client area well below the
# text, as the X server holds it.
start_app "$title"
sleep 1
size=$("$pixel" "$wid") || fail "the window cannot be read"
read -r w h <<<"$size"
px=$("$pixel" "$wid" $((w / 2)) $((h - 40))) || fail "no pixel read from the window"
[ "$px" = "#0000FF" ] || fail "the second start draws $px, not blue, near the bottom of the window"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "second run ended with $rc; output: $(cat "$work/out.log")"
check_settings "second run"

# Tabs move to the next stop, checked with its mnemonic (Alt+S) and Set with
# Enter: stored in the record's tail, 4 bytes of record format (0) and the
# flags (1); cleared again, the record is its 84 bytes as before.
toggle_stops() {
    start_app "$title"
    sleep 0.5
    xdotool key alt+o
    sleep 0.3
    xdotool key t
    dlg_need "Set Tabs" 10 >/dev/null
    xdotool key alt+s
    sleep 0.2
    xdotool key Return
    gone "Set Tabs"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "$1 ended with $rc; output: $(cat "$work/out.log")"
    check_settings "$1"
}
toggle_stops "the run that sets tab stops"
s=$(record_hex Talvex.kivPM32 Settings)
[ "${#s}" -eq 184 ] || fail "with tab stops the Settings hold $((${#s} / 2)) bytes, not 92"
[ "$(le32 "$s" 84)" -eq 0 ] && [ "$(le32 "$s" 88)" -eq 1 ] ||
    fail "with tab stops the Settings' tail is ${s:168}, not a format 0 and the flag 1"
toggle_stops "the run that clears tab stops"
s=$(record_hex Talvex.kivPM32 Settings)
[ "${#s}" -eq 168 ] || fail "without tab stops the Settings hold $((${#s} / 2)) bytes, not 84"
echo "PASS: red on blue and tab width 4 chosen in the dialogs, stored, drawn and stored again by the next start; tab stops kept only while on"
