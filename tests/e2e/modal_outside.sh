#!/usr/bin/env bash
# modal_outside.sh KIVPM_BINARY PIXEL_BINARY
# Each modal dialog, acted on from outside while it runs, without a window
# manager and under openbox: unmapped or minimised, it comes back on the
# screen and still answers (Esc closes it); its owner raised over it, it comes
# back above the owner; its window destroyed, its loop ends as Cancel. After
# each, the main window answers its keys again (PgDn moves the view, F3 ends
# the program).
set -u
bin=${1:?usage: modal_outside.sh KIVPM_BINARY PIXEL_BINARY}
pixel=${2:?usage: modal_outside.sh KIVPM_BINARY PIXEL_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/lines.txt"
for i in $(seq 1 2000); do echo "line $i"; done >"$file"

# The dialogs: title and the keys that open it from the main window.
dialogs=(
    "Set Tabs|alt+o t"
    "Set Colors|alt+o c"
    "Select Font|alt+o f"
    "Fixed Length|alt+o r f"
    "Text Search|alt+s s"
    "Go to|ctrl+g"
    "File Information|alt+f i"
)

view() { "$pixel" "$wid" 0 40 200 120; }
# answers HOW: PgDn in the main window moves its view.
answers() {
    local before
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
    sleep 0.3
    before=$(view)
    xdotool key Next
    for _ in $(seq 25); do
        [ "$(view)" != "$before" ] && return 0
        sleep 0.2
    done
    fail "$1: the main window did not answer PgDn afterwards"
}
# open TITLE KEYS: opens the dialog from the main window; its id in $dlg.
open() {
    local k
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
    sleep 0.3
    for k in $2; do
        xdotool key "$k"
        sleep 0.3
    done
    dlg=$(dlg_wait "$1" 10)
    [ -n "$dlg" ] || fail "$how: \"$1\" did not open; output: $(cat "$work/out.log")"
}
# back HOW TITLE: the dialog is on the screen again and Esc closes it.
back() {
    local again
    again=$(dlg_wait "$2" 5)
    [ -n "$again" ] || fail "$1: \"$2\" did not come back on the screen"
    xdotool key Escape
    wait_gone "$2" || fail "$1: Esc did not close \"$2\" once it was back"
}
# above WINDOW OWNER: WINDOW lies above OWNER among the screen's windows
# (xwininfo lists them from the top down).
above() {
    local list ia ib
    list=$(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }')
    ia=$(grep -nx "$(printf '0x%x' "$1")" <<<"$list" | cut -d: -f1)
    ib=$(grep -nx "$(printf '0x%x' "$2")" <<<"$list" | cut -d: -f1)
    [ -n "$ia" ] && [ -n "$ib" ] && [ "$ia" -lt "$ib" ]
}

run() {
    local how0=$1 entry title keys
    for entry in "${dialogs[@]}"; do
        title=${entry%%|*}
        keys=${entry#*|}
        how="$how0, \"$title\""
        start_app "KIVPM : $file" "$file"
        sleep 0.5

        open "$title" "$keys"
        xdotool windowunmap "$dlg"
        back "$how, unmapped" "$title"
        answers "$how, unmapped"

        open "$title" "$keys"
        xdotool windowminimize "$dlg"
        back "$how, minimised" "$title"
        answers "$how, minimised"

        if [ -z "${wm_pid:-}" ]; then
            open "$title" "$keys"
            xdotool windowraise "$wid"
            for _ in $(seq 25); do
                above "$dlg" "$wid" && break
                sleep 0.2
            done
            above "$dlg" "$wid" || fail "$how: the dialog stayed below its owner raised over it"
            xdotool key Escape
            wait_gone "$title" || fail "$how: Esc did not close the dialog raised again"
            answers "$how, raised over"
        fi

        open "$title" "$keys"
        xdotool windowclose "$dlg"
        wait_gone "$title" "$dlg" || fail "$how: the destroyed dialog is still listed as shown"
        answers "$how, destroyed"
        xdotool key F3
        wait_app
        [ "$rc" -eq 0 ] || fail "$how: kivpm ended with $rc; output: $(cat "$work/out.log")"
    done
}

run "without a window manager"
start_openbox || fail "openbox is not installed (scripts/install-deps.sh installs it)"
trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; cleanup' EXIT
sleep 1
run "under openbox"
echo "PASS: modal dialogs acted on from outside come back or end, and the main window answers"
