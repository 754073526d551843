#!/usr/bin/env bash
# help_beside.sh KIVPM_BINARY
# F1 in a dialog shows the help window beside the dialog it explains: on a
# screen with room, touching the dialog on the side with the most room and
# over none of it, also after the help window was shown for another window;
# on a screen without room for it at any side, over as little of the dialog
# as a corner of the screen allows, and never over the dialog's focused
# control.
set -u
bin=${1:?usage: help_beside.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"

help_title="Help for Talvex KIV for PM"
for i in $(seq 1 300); do echo "line $i"; done >"$work/f.txt"

# The dialogs, each: its title, the keys that open it in the main window,
# and the focused control after them as percentages of the dialog's own
# area (left top right bottom, a little wider than the control).
dialogs=(
    "Text Search|alt+s s|2 13 96 27"
    "Select Font|alt+o f alt+s|80 5 100 15"
    "File Information|alt+f i|43 85 57 99"
    "Set Tabs|alt+o t|32 14 95 39"
    "Go to|ctrl+g|40 12 97 36"
)

# shared A AW B BW: the length the spans [A, A+AW) and [B, B+BW) share.
shared() {
    local lo=$(($1 > $3 ? $1 : $3)) hi=$(($1 + $2 < $3 + $4 ? $1 + $2 : $3 + $4))
    echo $((hi > lo ? hi - lo : 0))
}
# over X Y W H: the area a window at X Y W H shares with the dialog.
over() { echo $(($(shared "$1" "$3" "$dx" "$dw") * $(shared "$2" "$4" "$dy" "$dh"))); }

# open_dialog ENTRY: opens the dialog of one entry of the table, presses F1;
# sets $title, the dialog's place (dx dy dw dh), the focused control's
# (fx0 fy0 fx1 fy1) and the help window's (hx hy hw hh).
open_dialog() {
    local keys box k
    IFS='|' read -r title keys box <<<"$1"
    focus "$wid"
    for k in $keys; do
        xdotool key "$k"
        sleep 0.3
    done
    dlg=$(dlg_need "$title")
    sleep 0.3
    dlg_geometry "$dlg"
    dx=$gx dy=$gy dw=$gw dh=$gh
    read -r fx0 fy0 fx1 fy1 <<<"$box"
    fx0=$((dx + dw * fx0 / 100)) fx1=$((dx + dw * fx1 / 100))
    fy0=$((dy + dh * fy0 / 100)) fy1=$((dy + dh * fy1 / 100))
    xdotool key F1
    hwid=$(timeout 10 xdotool search --sync --onlyvisible --name "^$help_title\$" | head -n1)
    [ -n "$hwid" ] || fail "F1 in $title opened no help window; output: $(cat "$work/out.log")"
    sleep 0.5
    dlg_geometry "$hwid"
    hx=$gx hy=$gy hw=$gw hh=$gh
}
close_dialog() {
    focus "$dlg"
    xdotool key Escape
    wait_gone "$title" || fail "Esc left $title open"
}

# 1. A screen with room on every side of the dialogs: beside, on the right
# (the side with the most room), over none of the dialog. The help window
# is shown for the main window first, and stays open from dialog to dialog.
# Then the user moves it.
start_xvfb 1920x1200x24
start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5
xdotool key F1
timeout 10 xdotool search --sync --onlyvisible --name "^$help_title\$" >/dev/null ||
    fail "F1 in the main window opened no help window"
for entry in "${dialogs[@]}"; do
    open_dialog "$entry"
    [ "$(over "$hx" "$hy" "$hw" "$hh")" -eq 0 ] ||
        fail "on a wide screen the help window at $hx,$hy ${hw}x$hh lies over $title at $dx,$dy ${dw}x$dh"
    [ "$hx" -eq $((dx + dw)) ] ||
        fail "the help window at $hx,$hy is not beside the right edge of $title at $dx,$dy ${dw}x$dh"
    close_dialog
done
# Where the user puts the help window it stays, unless it would hide the
# focused control of the window it is shown for.
ts=${dialogs[0]}
xdotool windowmove "$hwid" 1300 700
sleep 0.5
open_dialog "$ts"
[ "$hx,$hy" = "1300,700" ] || fail "the help window put at 1300,700 showed at $hx,$hy for $title"
xdotool windowmove "$hwid" "$dx" "$dy"
sleep 0.5
close_dialog
open_dialog "$ts"
cx=$(((fx0 + fx1) / 2)) cy=$(((fy0 + fy1) / 2))
[ "$cx" -ge "$hx" ] && [ "$cx" -lt $((hx + hw)) ] && [ "$cy" -ge "$hy" ] && [ "$cy" -lt $((hy + hh)) ] &&
    fail "the help window put over the field of $title showed there again, at $hx,$hy"
close_dialog
stop_xvfb

# 2. A screen without room at any side: the least overlap a corner of the
# screen clear of the focused control gives, at most; the control clear.
start_xvfb 1024x768x24
for entry in "${dialogs[@]}"; do
    start_app "KIVPM : $work/f.txt" "$work/f.txt"
    sleep 0.5
    open_dialog "$entry"
    [ "$hx" -ge 0 ] && [ "$hy" -ge 0 ] && [ $((hx + hw)) -le 1024 ] && [ $((hy + hh)) -le 768 ] ||
        fail "the help window at $hx,$hy ${hw}x$hh for $title is not wholly on the screen"
    cx=$(((fx0 + fx1) / 2)) cy=$(((fy0 + fy1) / 2))
    [ "$cx" -ge "$hx" ] && [ "$cx" -lt $((hx + hw)) ] && [ "$cy" -ge "$hy" ] && [ "$cy" -lt $((hy + hh)) ] &&
        fail "the help window at $hx,$hy ${hw}x$hh covers the focused control of $title (at $cx,$cy)"
    least=""
    for x in 0 $((1024 - hw)); do
        for y in 0 $((768 - hh)); do
            [ "$(shared "$x" "$hw" "$fx0" $((fx1 - fx0)))" -gt 0 ] &&
                [ "$(shared "$y" "$hh" "$fy0" $((fy1 - fy0)))" -gt 0 ] && continue
            a=$(over "$x" "$y" "$hw" "$hh")
            [ -z "$least" ] || [ "$a" -lt "$least" ] && least=$a
        done
    done
    got=$(over "$hx" "$hy" "$hw" "$hh")
    [ -n "$least" ] && [ "$got" -gt "$least" ] &&
        fail "the help window at $hx,$hy ${hw}x$hh shares $got pixels with $title at $dx,$dy ${dw}x$dh; a corner of the screen shares $least"
    close_dialog
    focus "$wid"
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
done
grep -q "help library" "$work/out.log" && fail "the help library was not loaded: $(cat "$work/out.log")"
echo "PASS: the help window lies beside the dialog it explains, or over as little of it as it can, clear of its focused control"
