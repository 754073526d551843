#!/usr/bin/env bash
# result_placement.sh KIVPM_BINARY
# The Search Result dialog lies wholly below the hit it reports (above it,
# when the window is too low), title bar included: its outer edges stand
# where they stand without a window manager, relative to the main window's
# area. Under the window manager the dialog offers neither sizing nor
# maximising. Exits 77 (skipped) where openbox is not installed.
set -u
bin=${1:?usage: result_placement.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
command -v openbox >/dev/null 2>&1 || { echo "SKIP: openbox is not installed"; exit 77; }
start_xvfb

file="$work/big.log"
for i in $(seq 1 3000); do echo "line $i of the sample with some text after it"; done >"$file"

focus_main() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.2
}
# extents WINDOW: sets $et $eb, the decorations above and below (0 without
# a window manager).
extents() {
    local v
    v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
    et=0 eb=0
    [ -n "$v" ] && IFS=', ' read -r _ _ et eb <<<"$v"
}

# measure Y HEIGHT: the main window's area put at Y with HEIGHT; "line 5"
# searched, Stop, F8 (row 50 centred). Sets $top and $bottom, the result
# dialog's outer edges less the top of the main window's area, $half, half
# that area's height, and $actions, what the window manager allows it.
measure() {
    start_app "KIVPM : $file" "$file"
    xdotool windowsize "$wid" 700 "$2"
    xdotool windowmove "$wid" 100 "$1"
    sleep 0.8
    focus_main
    xdotool key alt+s
    sleep 0.3
    xdotool key s
    [ -n "$(dlg_wait "Text Search")" ] || fail "no Text Search dialog"
    xdotool type --delay 10 "line 5"
    xdotool key Return
    [ -n "$(dlg_wait "Search Result")" ] || fail "no first result"
    xdotool key Escape
    wait_gone "Search Result" || fail "Stop left the result open"
    focus_main
    xdotool key F8
    local res
    res=$(dlg_wait "Search Result")
    [ -n "$res" ] || fail "F8 showed no result"
    sleep 0.5
    dlg_geometry "$wid"
    local my=$gy
    half=$((gh / 2))
    dlg_geometry "$res"
    extents "$res"
    top=$((gy - et - my))
    bottom=$((gy + gh + eb - my))
    actions=$(xprop -id "$res" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
    xdotool key Escape
    wait_gone "Search Result" || fail "Stop left the second result open"
    focus_main
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
    rm -rf "$XDG_CONFIG_HOME/kivpm"
}

close_to() { [ $(($1 - $2)) -le 6 ] && [ $(($2 - $1)) -le 6 ]; }

# Without a window manager: the reference.
measure 60 500
hi_top=$top half_hi=$half
# 24 pels for the status line below the client.
measure 540 224
lo_bottom=$bottom half_lo=$half
[ "$hi_top" -gt "$half_hi" ] || fail "the result starts at $hi_top, not below the middle ($half_hi)"
[ "$lo_bottom" -lt "$half_lo" ] || fail "near the bottom the result ends at $lo_bottom, not above the middle ($half_lo)"

start_openbox || exit 77
measure 60 500
wm_top=$top
close_to "$top" "$hi_top" ||
    fail "under a window manager the result's title bar starts at $top, not at $hi_top below the hit"
case $actions in
*MAXIMIZE* | *ACTION_RESIZE*) fail "the result dialog can be sized or maximised: $actions" ;;
esac
measure 540 224
close_to "$bottom" "$lo_bottom" ||
    fail "under a window manager the result ends at $bottom, not at $lo_bottom above the hit"
echo "PASS: the result lies below (or above) the hit, decorations included" \
    "(top $hi_top/$wm_top of $((half_hi * 2)), bottom $lo_bottom/$bottom of $((half_lo * 2)))"
