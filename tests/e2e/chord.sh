#!/usr/bin/env bash
# chord.sh KIVPM_BINARY
# Both mouse buttons together open the Select Previous File dialog; both
# come up while it is open, so the window never hears them. Once the dialog
# is closed, the very next right click must open the pop-up menu: the chord
# does not take a later, separate click. Real button presses from the X
# server, because only they reach the modal dialog the way a user's do.
set -u
bin=${1:?usage: chord.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/sample.txt"
for i in $(seq 1 300); do echo "line $i of the sample file"; done >"$file"
start_app "KIVPM : $file" "$file"

# Waits (up to 5 s) until a window titled exactly $1 is shown (want=1) or
# gone (want=0).
wait_window() {
    local title=$1 want=$2
    for _ in $(seq 50); do
        local found=0
        xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 && found=1
        [ "$found" -eq "$want" ] && return 0
        sleep 0.1
    done
    return 1
}

# The pop-up menu is a window of the program's own besides the main window
# (no dialog is open when this is asked).
popup_shown() {
    [ "$(xdotool search --onlyvisible --class kivpm 2>/dev/null | grep -cvx "$wid")" -ge 1 ]
}

right_click_opens_popup() {
    xdotool mousemove --window "$wid" 200 200
    xdotool mousedown 3
    sleep 0.1
    xdotool mouseup 3
    for _ in $(seq 20); do
        popup_shown && return 0
        sleep 0.1
    done
    return 1
}

close_popup() {
    xdotool key Escape
    for _ in $(seq 20); do
        popup_shown || return 0
        sleep 0.1
    done
    fail "the pop-up menu did not close"
}

# The menu works before the chord.
right_click_opens_popup || fail "a right click opened no pop-up menu at all"
close_popup

for round in 1 2; do
    xdotool mousemove --window "$wid" 200 200
    xdotool mousedown 1
    sleep 0.1
    xdotool mousedown 3
    wait_window "Select Previous File" 1 || fail "the chord opened no Select Previous File dialog"
    xdotool mouseup 3
    sleep 0.1
    xdotool mouseup 1
    sleep 0.2
    dlg=$(xdotool search --onlyvisible --name '^Select Previous File$' | head -n1)
    xdotool windowfocus --sync "$dlg" 2>/dev/null || xdotool windowfocus "$dlg"
    xdotool key Escape
    wait_window "Select Previous File" 0 || fail "Esc did not close the Select Previous File dialog"
    sleep 0.2
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    right_click_opens_popup || fail "round $round: the first right click after the chord opened no pop-up menu"
    close_popup
done

xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
echo "PASS: after each chord and its dialog, the next right click opened the pop-up menu"
