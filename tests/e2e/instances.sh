#!/usr/bin/env bash
# instances.sh KIVPM_BINARY
# Two instances of kivpm on one profile, each on its own file, ended with
# F3 one after the other (the first started ends first), four rounds: the
# stored list must hold both files of every round, the file of the one that
# ended last in front.
set -u
bin=${1:?usage: instances.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
pid_first=""
pid_second=""
trap '[ -n "$pid_first" ] && kill -9 "$pid_first" 2>/dev/null
      [ -n "$pid_second" ] && kill -9 "$pid_second" 2>/dev/null
      cleanup' EXIT
start_xvfb

first="$work/first.txt"
second="$work/second.txt"
echo "the first instance's file" >"$first"
echo "the second instance's file" >"$second"

# The paths of the stored list, front (most recent) first, one a line.
stored_paths() {
    local list off=0 next rest path i
    local -a paths=()
    list=$(record_hex Talvex.kivPM32 Filelist)
    [ -n "$list" ] || return 0
    while :; do
        next=$(le32 "$list" "$off")
        rest=${list:$(((off + 16) * 2))}
        path=""
        i=0
        while [ "$i" -lt "${#rest}" ] && [ "${rest:i:2}" != "00" ]; do
            path+=${rest:i:2}
            i=$((i + 2))
        done
        paths=("$(printf '%s' "$path" | xxd -r -p)" "${paths[@]}")
        [ "$next" -eq 0 ] && break
        off=$next
    done
    printf '%s\n' "${paths[@]}"
}

# end_with_f3 PID WID: F3 typed into that instance's window; waits for its end.
end_with_f3() {
    xdotool windowfocus --sync "$2" 2>/dev/null || xdotool windowfocus "$2"
    sleep 0.3
    xdotool key F3
    app_pid=$1
    wait_app
    [ "$rc" -eq 0 ] || fail "an instance ended with $rc; output: $(cat "$work/out.log")"
}

for round in 1 2 3 4; do
    start_app "KIVPM : $first" "$first"
    pid_first=$app_pid
    wid_first=$wid
    start_app "KIVPM : $second" "$second"
    pid_second=$app_pid
    wid_second=$wid
    app_pid=""

    end_with_f3 "$pid_first" "$wid_first"
    pid_first=""
    end_with_f3 "$pid_second" "$wid_second"
    pid_second=""

    paths=$(stored_paths)
    n_first=$(grep -cxF "$first" <<<"$paths")
    n_second=$(grep -cxF "$second" <<<"$paths")
    [ "$n_first" -eq "$round" ] && [ "$n_second" -eq "$round" ] ||
        fail "after round $round the list holds the first file $n_first times, the second $n_second times: $paths"
    [ "$(head -n1 <<<"$paths")" = "$second" ] ||
        fail "after round $round the list's front is not the file of the instance that ended last: $paths"
done
echo "PASS: after four rounds the list holds both files four times, the last ended in front"
