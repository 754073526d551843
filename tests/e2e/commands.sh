#!/usr/bin/env bash
# commands.sh KIVPM_BINARY CLIP_BINARY
# The everyday commands with real mouse and key events from the X server:
# a drag selects, Ctrl+C copies, another X client reads the clipboard and
# pastes the primary selection with a middle click; Ctrl+G reaches a line of
# a file still loading; Shift+F8 finds the previous hit; the progress of a
# long search moves. What the view shows is read back through the
# selection itself: a drag over the whole window copies its rows.
set -u
bin=${1:?usage: commands.sh KIVPM_BINARY CLIP_BINARY}
clip=${2:?usage: commands.sh KIVPM_BINARY CLIP_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

# Waits (up to 10 s) until a window titled exactly $1 is shown.
wait_window() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 && return 0
        sleep 0.1
    done
    return 1
}

# Drags with button 1 from inside the view, near its bottom right, up and
# left past its top edge: every row from the top one to the row there.
drag_window() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove --window "$wid" $((WIDTH - 40)) $((HEIGHT - 40))
    xdotool mousedown 1
    xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2))
    xdotool mousemove --window "$wid" 2 0
    xdotool mouseup 1
}

# Waits (up to 10 s) until the primary selection holds $1 (exactly, or
# with $2 = part: somewhere in it).
wait_primary() {
    local got=""
    for _ in $(seq 100); do
        got=$("$clip" primary 2>/dev/null)
        if [ "${2:-}" = part ]; then
            case "$got" in *"$1"*) return 0 ;; esac
        else
            [ "$got" = "$1" ] && return 0
        fi
        sleep 0.1
    done
    echo "primary selection: $(printf '%s' "$got" | head -c 300)" >&2
    return 1
}

# --- a drag across three rows, Ctrl+C, middle-click paste elsewhere
small="$work/three.txt"
printf 'alpha one\nbeta two\ngamma three\n' >"$small"
start_app "KIVPM : $small" "$small"
drag_window
want=$'alpha one\nbeta two\ngamma three'
wait_primary "$want" || fail "the drag did not offer the three rows as the primary selection"
xdotool key ctrl+c
for _ in $(seq 50); do
    [ "$("$clip" clipboard)" = "$want" ] && break
    sleep 0.1
done
[ "$("$clip" clipboard)" = "$want" ] || fail "Ctrl+C did not copy the three rows: $("$clip" clipboard)"

"$clip" paste >"$work/pasted" 2>>"$work/out.log" &
paste_pid=$!
pwid=$(wait_window kv-paste) || fail "the paste window did not open"
xdotool windowfocus --sync "$pwid" 2>/dev/null || xdotool windowfocus "$pwid"
xdotool mousemove --window "$pwid" 50 50
sleep 0.2  # the pointer's arrival, before the press
xdotool mousedown 2
xdotool mouseup 2
for _ in $(seq 100); do
    kill -0 "$paste_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$paste_pid" 2>/dev/null
[ "$(cat "$work/pasted")" = "$want" ] || fail "a middle click pasted \"$(cat "$work/pasted")\""
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"

# --- the hex view copies its rows as drawn (Options, View, Hex)
xdotool key alt+o v h
drag_window
wait_primary "0000:0010" part || fail "the hex view's rows were not copied"
hex=$("$clip" primary)
case "$hex" in *"61 6c 70 68 61"*"*alpha one.beta t*"*"0000:0010"*) ;; *) fail "hex rows copied as: $hex" ;; esac
xdotool key alt+o v t
xdotool key F3
wait_app

# --- an EBCDIC row copies as readable UTF-8 (Options, Code page, EBCDIC,
# 037), a control byte as the graphic drawn for it
ebc="$work/ebcdic.txt"
# (the row keeps its 0x25, EBCDIC's line feed, drawn as ◙)
printf '\xc8\xc5\xd3\xd3\xd6\x01\x40\xe6\xd6\xd9\xd3\xc4\x25' >"$ebc"  # HELLO☺ WORLD in 037
start_app "KIVPM : $ebc" "$ebc"
xdotool key alt+o p e u
drag_window
wait_primary "HELLO☺ WORLD◙" || fail "the EBCDIC row did not copy as the text shown"
xdotool key alt+o p a m  # back to 850 for the next start
xdotool key F3
wait_app

# --- clicks in rows longer than the view takes whole (below a shorter
# one): a click, a drag in one, a triple click select there
long="$work/long.txt"
{
    head -c 10000 /dev/zero | tr '\0' p
    echo
    for _ in $(seq 40); do head -c 70000 /dev/zero | tr '\0' a; echo; done
} >"$long"
start_app "KIVPM : $long" "$long"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" 30 45 click 1
xdotool mousemove --window "$wid" 200 $((HEIGHT / 2)) click 1
xdotool mousemove --window "$wid" 40 $((HEIGHT / 2)) mousedown 1 \
    mousemove --window "$wid" 120 $((HEIGHT / 2)) mouseup 1
wait_primary "aaaa" part || fail "a drag in a long row selected nothing"
case "$("$clip" primary)" in *p* | *$'\n'*) fail "a drag in a long row took another" ;; esac
xdotool mousemove --window "$wid" 60 $((HEIGHT / 2)) click --repeat 3 --delay 80 1
wait_primary "$(head -c 70000 /dev/zero | tr '\0' a)" || fail "a triple click did not take the long row"
kill -0 "$app_pid" 2>/dev/null || fail "kivpm ended after clicks in a long row"
xdotool key F3
wait_app

# --- Ctrl+G to line 90000 of a file still loading
big="$work/big.txt"
awk 'BEGIN { for (i = 1; i <= 400000; i++) {
    if (i % 50000 == 0) print "needle at line " i; else print "line " i } }' >"$big"
start_app "KIVPM : $big" "$big"
xdotool key ctrl+g
wait_window "Go to" >/dev/null || fail "Ctrl+G opened no Go to dialog"
xdotool type 90000
xdotool key Return
wait_gone "Go to" || fail "the Go to dialog did not close"
drag_window
wait_primary $'\nline 90000\n' part || fail "line 90000 is not in the window after Ctrl+G"

# --- Shift+F8: Search "needle" from the top row, F8 to the next, Shift+F8 back
xdotool key Home
xdotool key alt+s s
wait_window "Text Search" >/dev/null || fail "no Text Search dialog"
xdotool type needle
xdotool key Return
wait_window "Search Result" >/dev/null || fail "the first search found nothing"
xdotool key Escape
wait_gone "Search Result"
xdotool key F8
wait_window "Search Result" >/dev/null || fail "F8 found nothing"
xdotool key Escape
wait_gone "Search Result"
drag_window
wait_primary "needle at line 100000" part || fail "F8 did not reach the second needle"
xdotool key shift+F8
wait_window "Search Result" >/dev/null || fail "Shift+F8 found nothing"
xdotool key Escape
wait_gone "Search Result"
drag_window
wait_primary "needle at line 50000" part || fail "Shift+F8 did not go back to the first needle"
case "$("$clip" primary)" in *"needle at line 100000"*) fail "Shift+F8 stayed at the second needle" ;; esac
xdotool key F3
wait_app

# --- the progress of a long search moves while it runs
slow="$work/slow.txt"
awk 'BEGIN { s = sprintf("%300s", ""); gsub(/ /, "q", s); for (i = 0; i < 200000; i++) print s }' >"$slow"
start_app "KIVPM : $slow" "$slow"
xdotool key alt+s s
wait_window "Text Search" >/dev/null || fail "no Text Search dialog"
xdotool type '(q+)+[^q]'
xdotool key Tab Tab Tab space Return  # Regular expression checked
swid=$(wait_window "Searching \.\.\.") || fail "no Searching dialog"
first=$("$clip" shot "$swid")
moved=0
for _ in $(seq 100); do
    now=$("$clip" shot "$swid") || break
    [ -n "$now" ] && [ "$now" != "$first" ] && { moved=1; break; }
    sleep 0.1
done
[ "$moved" = 1 ] || fail "the Searching dialog showed no progress"
xdotool key Escape
wait_gone "Searching \.\.\." || fail "Cancel did not end the search"
xdotool key F3
wait_app
echo "PASS"
