# Window helpers for the end-to-end scripts that source xlib.sh first.

# focus WINDOW: gives WINDOW the keyboard focus (the keys then go without --window).
focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.2
}

# menu_item WINDOW LETTER: opens the File menu of WINDOW and chooses LETTER.
menu_item() {
    focus "$1"
    xdotool key alt+f
    sleep 0.3
    xdotool key "$2"
}

# open_in_dialog WINDOW PATH: File > Open in WINDOW, PATH typed into the
# Open File dialog and Enter; the dialog's id in $dlg. Not to be called in a
# subshell.
open_in_dialog() {
    menu_item "$1" o
    dlg=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open File$' | head -n1)
    [ -n "$dlg" ] || fail "Alt+F O opened no Open File dialog"
    sleep 0.5
    xdotool type --delay 10 "$2"
    xdotool key Return
}

# wait_window TITLE [BUT]: up to 10 s for a visible window titled TITLE other
# than BUT; its id on standard output, nothing when none came.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
