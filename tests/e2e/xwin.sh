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

# wait_gone TITLE [WINDOW]: up to 5 s for no visible window titled TITLE
# (only WINDOW, when given) to be left; false when one stays.
wait_gone() {
    for _ in $(seq 50); do
        if [ -n "${2:-}" ]; then
            xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$2" || return 0
        else
            xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        fi
        sleep 0.1
    done
    return 1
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
