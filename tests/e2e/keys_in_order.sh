#!/usr/bin/env bash
# keys_in_order.sh KIVPM_BINARY
# Keys typed ahead in a dialog act in the order they were pressed: in Text
# Search, "\" then Alt+G (the Regular expression box) and Return sent with
# no pause between them search for the pattern "\", which is not valid, so
# the dialog names the fault instead of running a plain search. Go to opens
# with its last number selected: typing a new number replaces it.
set -u
bin=${1:?usage: keys_in_order.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb

for i in $(seq 1 3000); do echo "line $i"; done >"$work/f.txt"
start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5

# count_windows TITLE: how many visible windows have exactly that title.
count_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

# --- Text Search: a mnemonic, then Return at once. The box's state is
# remembered from one search to the next, so Alt+G checks it in the first
# round (the pattern check names the fault), clears it in the second (a
# plain search for "\" finds nothing), and so on.
for want in box result box result; do
    focus "$wid"
    xdotool key alt+s
    sleep 0.3
    xdotool key s
    dlg=$(dlg_need "Text Search")
    xdotool key ctrl+a BackSpace
    xdotool key --delay 0 backslash alt+g Return
    # The box about the pattern is a second window titled "Text Search";
    # a plain search shows "Search Result".
    got=""
    for _ in $(seq 100); do
        [ "$(count_windows "Text Search")" -ge 2 ] && { got=box; break; }
        [ "$(count_windows "Search Result")" -ge 1 ] && { got=result; break; }
        sleep 0.1
    done
    [ "$got" = "$want" ] ||
        fail "\\ Alt+G Return typed ahead gave ${got:-nothing}, not the $want (the box about the pattern, or Search Result)"
    if [ "$got" = box ]; then
        box=$(xdotool search --onlyvisible --name "^Text Search\$" | grep -vx "$dlg" | head -n1)
        focus "$box"
        xdotool key Return
        wait_gone "Text Search" "$box" || fail "Enter left the box about the pattern open"
        focus "$dlg"
        xdotool key Escape
        wait_gone "Text Search" || fail "Esc left Text Search open"
    else
        dlg_need "Search Result" >/dev/null
        xdotool key Escape
        wait_gone "Search Result" || fail "Esc left Search Result open"
    fi
done

# --- Go to: the last number is selected, so typing replaces it
go_to() {
    focus "$wid"
    xdotool key ctrl+g
    dlg_need "Go to" >/dev/null
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_gone "Go to" || fail "Go to $1: the dialog stayed, or a box came about it"
    sleep 0.5
    # A box titled "Go to" (the line past the end) must not follow.
    [ "$(count_windows "Go to")" -eq 0 ] || fail "Go to $1 typed over the last number said the line is not there"
}
go_to 1000
go_to 2000
go_to 300

focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
echo "PASS: keys typed ahead act in order; Go to's last number is replaced by typing"
