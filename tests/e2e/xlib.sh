# Shared by the end-to-end scripts and the profile figures: a private Xvfb,
# starting and ending kivpm, and reading the profile's Filelist.
# Source it; it sets $work, $DISPLAY and $XDG_CONFIG_HOME and cleans up on exit.

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb [WxHxD]: the private server, its screen 1024x768x24 unless given.
# -noreset: the last client going away (kivpm ended between two runs of a
# script) must not reset the server under the next one to connect.
start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${1:-1024x768x24}" 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb gave no display"
    export DISPLAY=":$(head -n1 "$work/display")"
    export XDG_CONFIG_HOME="$work/config"
    export QT_QPA_PLATFORM=xcb
    mkdir -p "$XDG_CONFIG_HOME"
}

# stop_xvfb: ends the private server (and kivpm, when it still runs), so that
# start_xvfb can start another.
stop_xvfb() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    app_pid=""
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    rm -f "$work/display"
}

profile_path() { echo "$XDG_CONFIG_HOME/kivpm/profile.ini"; }

# start_app TITLE ARGS...: starts kivpm (its pid in $app_pid), waits for a
# visible window with exactly that title and focuses it (its id in $wid).
# Not to be called in a subshell.
start_app() {
    local title=$1
    shift
    "$bin" "$@" >>"$work/out.log" 2>&1 &
    app_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title//./\\.}\$" | head -n1)
    [ -n "$wid" ] || fail "no window titled \"$title\"; output: $(cat "$work/out.log")"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

# wait_app: waits up to 30 s for kivpm to end; its exit code in $rc.
wait_app() {
    for _ in $(seq 300); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "kivpm still runs 30 s after it was asked to end"
    rc=0
    wait "$app_pid" || rc=$?
    app_pid=""
}

# The hex of one record: record_hex SECTION KEY
record_hex() {
    awk -v sec="[$1]" -v key="$2" '
        /^\[/ { in_sec = ($0 == sec); next }
        in_sec && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$(profile_path)"
}

# A little-endian 32-bit field of a hex record: le32 HEX BYTE_OFFSET
le32() {
    local h=${1:$(($2 * 2)):8}
    echo $((16#${h:6:2}${h:4:2}${h:2:2}${h:0:2}))
}

hex_of() { printf '%s' "$1" | xxd -p | tr -d '\n'; }

# start_source FILE: the drag source ($source_bin), offering FILE, at the top
# left; sets $source_pid and $src_wid.
start_source() {
    "$source_bin" "$1" >>"$work/out.log" 2>&1 &
    source_pid=$!
    src_wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^kv-drag-source$' | head -n1)
    [ -n "$src_wid" ] || fail "the drag source did not appear"
    xdotool windowmove "$src_wid" 0 0
    sleep 0.5
}

# drag MODIFIER [LET_GO]: press in the source with MODIFIER held, move over
# kivpm in steps, release the mouse. With LET_GO the modifier is let go over
# kivpm before the last steps.
drag() {
    [ -n "$1" ] && xdotool keydown "$1"
    xdotool mousemove 100 100 mousedown 1
    for x in 150 250 350 450 550 600; do
        xdotool mousemove "$x" 300
        sleep 0.1
        if [ "$x" = 450 ] && [ -n "$1" ] && [ -n "${2:-}" ]; then
            xdotool keyup "$1"
            sleep 0.1
        fi
    done
    sleep 0.3
    xdotool mouseup 1
    [ -n "$1" ] && [ -z "${2:-}" ] && xdotool keyup "$1"
    sleep 0.5
}

# wait_title WINDOW TITLE: waits up to 5 s for the title of WINDOW to become
# TITLE; $shown holds the last title seen.
wait_title() {
    for _ in $(seq 50); do
        shown=$(xdotool getwindowname "$1")
        [ "$shown" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# ---------------------------------------------------------------------------
# Dialogs

# dlg_wait TITLE [SECONDS]: the id of a visible window with exactly that
# title, waited for up to SECONDS (30 unless given) and focused; empty when
# none came.
dlg_wait() {
    local id="" end=$((SECONDS + ${2:-30}))
    # One search at a time, again until the deadline: a search gives up
    # when a window it looks at goes away meanwhile (a progress dialog).
    while [ -z "$id" ] && [ "$SECONDS" -lt "$end" ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        [ -n "$id" ] || sleep 0.1
    done
    [ -n "$id" ] && { xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"; }
    sleep 0.3
    echo "$id"
}

# dlg_need TITLE [SECONDS]: as dlg_wait, but the test fails when no such
# dialog came. Not to be called in a subshell when it is to fail the test.
dlg_need() {
    local id
    id=$(dlg_wait "$@")
    [ -n "$id" ] || fail "no \"$1\" dialog; output: $(cat "$work/out.log")"
    echo "$id"
}

# window_named TITLE: the id of a visible window with exactly that title,
# waited for up to 10 s (not focused); empty when none came.
window_named() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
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

# dlg_geometry WINDOW: sets $gx $gy $gw $gh, the window's own area on the
# screen (decorations left out).
dlg_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=/gx=/p; s/^Y=/gy=/p; s/^WIDTH=/gw=/p; s/^HEIGHT=/gh=/p')"
}

# start_openbox: a window manager on the private server, waited for until it
# manages windows; returns 77 when openbox is not installed.
start_openbox() {
    command -v openbox >/dev/null 2>&1 || return 77
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start: $(cat "$work/openbox.log")"
}
