#!/usr/bin/env bash
# packed.sh KIVPM_BINARY
# Compressed logs in the real program, with real key strokes, without a
# window manager and under openbox: a gzip file opens titled "(gzip)", End
# reaches its last line without "(following)", a search finds the word on
# that line, and after F3 the list keeps the file by its own name at the
# end. Alt+F T (Open rotated set) with a log's name shows the log and its
# rotated siblings as one, titled by the part at the top; End goes to the
# newest part, which is followed.
set -u
bin=${1:?usage: packed.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb
export XDG_CACHE_HOME="$work/cache"

log() {   # log NAME COUNT: COUNT lines of NAME in $work/NAME
    awk -v n="$2" -v name="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "%s line %d of the log\n", name, i }' >"$work/$1"
}
log syslog.2 20000
echo "the needle at the end" >>"$work/syslog.2"
gzip -6 "$work/syslog.2"
gz="$work/syslog.2.gz"
log app.log 300
log app.log.1 400
log app.log.2 500
gzip "$work/app.log.2"

# A title as an xdotool pattern: the dots and brackets taken as they are.
pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[].[()*+?^$\\]/\\&/g')"; }
title_is() {   # title_is TITLE: up to 10 s for the window's title to be TITLE
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$wid")" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

run() {
    local how=$1
    rm -rf "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    mkdir -p "$XDG_CONFIG_HOME"
    "$bin" "$gz" >>"$work/out.log" 2>&1 &
    app_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$(pattern "KIVPM : $gz (gzip)")" | head -n1)
    [ -n "$wid" ] || fail "$how: no window titled \"KIVPM : $gz (gzip)\"; output: $(cat "$work/out.log")"
    focus "$wid"
    xdotool key End
    sleep 1
    title_is "KIVPM : $gz (gzip)" || fail "$how: after End the title is \"$(xdotool getwindowname "$wid")\""

    xdotool key alt+s
    sleep 0.3
    xdotool key s
    wait_window "Text Search" "$wid" >/dev/null || fail "$how: Alt+S, S showed no Text Search dialog"
    xdotool type --delay 20 "needle"
    xdotool key Return
    res=$(wait_window "Search Result" "$wid") || fail "$how: no Search Result for the word on the last line"
    xdotool key Escape
    wait_gone "Search Result" "$res" || fail "$how: Stop did not close the result dialog"

    # Open rotated set by its mnemonic, the log's name typed in the dialog.
    menu_item "$wid" t
    dlg=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open Rotated Set$' | head -n1)
    [ -n "$dlg" ] || fail "$how: Alt+F T opened no Open Rotated Set dialog"
    sleep 0.5
    xdotool type --delay 10 "$work/app.log"
    xdotool key Return
    title_is "KIVPM : $work/app.log.2.gz (gzip)" ||
        fail "$how: the rotated set is titled \"$(xdotool getwindowname "$wid")\""
    focus "$wid"
    xdotool key End
    title_is "KIVPM : $work/app.log (following)" ||
        fail "$how: after End the set is titled \"$(xdotool getwindowname "$wid")\""

    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "$how: kivpm ended with $rc; output: $(cat "$work/out.log")"
    list=$(record_hex Talvex.kivPM32 Filelist)
    case "$list" in
    *"$(hex_of /proc/)"*) fail "$how: a spool went on the file list" ;;
    esac
    case "$list" in
    *"$(hex_of "$gz")"*) ;;
    *) fail "$how: the compressed file is not on the list" ;;
    esac
    # The top row kept with the gzip file's entry.
    top=$(python3 - "$list" "$gz" <<'PY'
import struct, sys
data, name = bytes.fromhex(sys.argv[1]), sys.argv[2].encode()
off = 0
while True:
    nxt, top = struct.unpack_from("<II", data, off)
    if data[off + 16:].split(b"\0", 1)[0] == name:
        print(top)
        break
    if nxt == 0:
        print(-1)
        break
    off = nxt
PY
)
    [ "$top" -gt 19900 ] || fail "$how: the compressed file was kept at row $top, not at its end"
    [ -z "$(ls -A "$XDG_CACHE_HOME" 2>/dev/null)" ] || fail "$how: files left in the cache"
}

run "without a window manager"
start_openbox || fail "openbox is not installed (scripts/install-deps.sh installs it)"
trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; cleanup' EXIT
sleep 1
run "under openbox"
echo "PASS: a gzip file and a rotated set shown, searched and kept by their own names"
