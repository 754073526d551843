#!/usr/bin/env bash
# menu_keys.sh KIVPM_BINARY PIXEL_BINARY
# The menu bar by the keyboard, with real key strokes, without a window
# manager and under openbox. After Esc in a menu opened by Alt+letter the bar
# keeps the keyboard, and its item must be seen selected (drawn as when its
# menu is open); Left and Right move along the bar, Down and Enter open the
# item's menu again; a second Esc or a click in the text gives the keys back
# to the view, which PgDn then moves.
set -u
bin=${1:?usage: menu_keys.sh KIVPM_BINARY PIXEL_BINARY}
pixel=${2:?usage: menu_keys.sh KIVPM_BINARY PIXEL_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/lines.txt"
for i in $(seq 1 400); do echo "line $i"; done >"$file"

# What the bar draws (its top rows, the whole width) and what the view draws
# (a block of its first rows), as digests.
bar() { "$pixel" "$wid" 0 0 "$width" 10; }
view() { "$pixel" "$wid" 0 40 200 120; }
# settles FUNCTION DIGEST: up to 5 s for FUNCTION to draw DIGEST.
settles() {
    for _ in $(seq 25); do
        [ "$($1)" = "$2" ] && return 0
        sleep 0.2
    done
    return 1
}
# moves DIGEST: up to 5 s for the view to draw something else than DIGEST.
moves() {
    for _ in $(seq 25); do
        [ "$(view)" != "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
# keys KEY...: each key stroke, with time between them to act.
keys() {
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.3
    done
}

run() {
    local how=$1
    start_app "KIVPM : $file" "$file"
    sleep 1
    read -r width _ < <("$pixel" "$wid") || fail "$how: the window cannot be read"
    local idle options help top
    idle=$(bar)
    top=$(view)

    # The look of each item with its menu open.
    keys alt+o
    options=$(bar)
    [ "$options" != "$idle" ] || fail "$how: Alt+O drew nothing on the bar"
    keys Escape Escape
    settles bar "$idle" || fail "$how: Alt+O, Esc, Esc left the bar drawn selected"
    keys alt+h
    help=$(bar)
    [ "$help" != "$options" ] || fail "$how: Alt+H drew the bar as Alt+O did"
    keys Escape Escape
    settles bar "$idle" || fail "$how: Alt+H, Esc, Esc left the bar drawn selected"

    # One Esc: the item stays selected, and is seen so.
    keys alt+o Escape
    settles bar "$options" || fail "$how: after Alt+O, Esc the bar does not show Options selected"
    # Right moves to Help (the last item), Left back to Options.
    keys Right
    settles bar "$help" || fail "$how: Right after Alt+O, Esc did not select Help"
    keys Left
    settles bar "$options" || fail "$how: Left from Help did not select Options again"
    # Down opens the menu: Esc then closes it and the bar keeps the keyboard
    # (were it not open, that Esc would give the keys back).
    keys Down Escape
    settles bar "$options" || fail "$how: Down did not open the selected item's menu"
    keys Return Escape
    settles bar "$options" || fail "$how: Enter did not open the selected item's menu"
    # The second Esc gives the keys back: PgDn moves the view.
    keys Escape
    settles bar "$idle" || fail "$how: the second Esc left the bar drawn selected"
    keys Next
    moves "$top" || fail "$how: PgDn after Alt+O, Esc, Esc did not move the view"
    keys Prior
    settles view "$top" || fail "$how: PgUp did not bring the first rows back"

    # A click in the text gives the keys back too.
    keys alt+o Escape
    settles bar "$options" || fail "$how: after Alt+O, Esc the bar does not show Options selected"
    dlg_geometry "$wid"
    xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2)) click 1
    sleep 0.3
    settles bar "$idle" || fail "$how: a click in the text left the bar drawn selected"
    keys Next
    moves "$top" || fail "$how: PgDn after a click in the text did not move the view"

    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "$how: kivpm ended with $rc; output: $(cat "$work/out.log")"
}

run "without a window manager"
start_openbox || fail "openbox is not installed (scripts/install-deps.sh installs it)"
trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; cleanup' EXIT
sleep 1
run "under openbox"
echo "PASS: the menu bar by the keyboard shows its selection and gives the keys back"
