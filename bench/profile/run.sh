#!/usr/bin/env bash
# run.sh BUILD_DIR [RUNS]
# Reliability figures of the user profile, and the cost of a save:
#  1. SIGKILL at a random moment of a loop of saves: the profile is always a
#     whole old or new file (counted over RUNS kills, default 200);
#  2. two writers saving at once, and two kivpm ending at once: the profile
#     reads back whole;
#  3. SIGTERM to a running kivpm: its state (the file and its top row) is saved;
#  4. a save against a plain durable file replacement (Google Benchmark).
set -u
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-200}
writer="$build/bench/profile/profile_writer"
bin="$build/kivpm"
[ -x "$writer" ] || { echo "no $writer: build the target profile_writer" >&2; exit 1; }
. "$(dirname "$0")/../../tests/e2e/xlib.sh"
export XDG_CONFIG_HOME="$work/config"

echo "--- 1. SIGKILL during a loop of saves"
whole=0
midwrite=0
for i in $(seq 1 "$runs"); do
    "$writer" loop A &
    pid=$!
    sleep "0.0$((RANDOM % 90 + 10))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if ls "$XDG_CONFIG_HOME/kivpm" 2>/dev/null | grep -q 'profile.ini.tmp'; then midwrite=$((midwrite + 1)); fi
    if "$writer" check A; then whole=$((whole + 1)); fi
done
echo "whole profile after kill: $whole/$runs runs (ratio $(awk "BEGIN{printf \"%.3f\", $whole/$runs}")); kills that hit a write before its rename (temporary file left, removed by the next save): $midwrite"

echo "--- 2a. two writers saving 200 times at once"
ok=0
pairs=20
for i in $(seq 1 "$pairs"); do
    rm -rf "$XDG_CONFIG_HOME/kivpm"
    "$writer" once A 200 & p1=$!
    "$writer" once B 200 & p2=$!
    wait "$p1"; r1=$?
    wait "$p2"; r2=$?
    if [ "$r1" -eq 0 ] && [ "$r2" -eq 0 ] && "$writer" check A B; then ok=$((ok + 1)); fi
done
echo "both writers' records whole and present: $ok/$pairs runs"

if [ -x "$bin" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    start_xvfb
    export XDG_CONFIG_HOME="$work/kv"
    mkdir -p "$XDG_CONFIG_HOME"
    f1="$work/one.txt"; f2="$work/two.txt"
    for i in $(seq 1 2000); do echo "row $i"; done >"$f1"
    cp "$f1" "$f2"

    echo "--- 2b. two kivpm ending at the same moment"
    ok=0
    n=10
    for i in $(seq 1 "$n"); do
        rm -rf "$XDG_CONFIG_HOME/kivpm"
        "$bin" "$f1" >>"$work/out.log" 2>&1 & a=$!
        "$bin" "$f2" >>"$work/out.log" 2>&1 & b=$!
        timeout 20 xdotool search --sync --onlyvisible --name "^KIVPM : $f1\$" >/dev/null
        timeout 20 xdotool search --sync --onlyvisible --name "^KIVPM : $f2\$" >/dev/null
        kill -TERM "$a" "$b"
        wait "$a"; wait "$b"
        list=$(record_hex Talvex.kivPM32 Filelist)
        settings=$(record_hex Talvex.kivPM32 Settings)
        h1=$(hex_of "$f1"); h2=$(hex_of "$f2")
        if [ "${#settings}" -eq 168 ] && { [ "${list:32:${#h1}}" = "$h1" ] || [ "${list:32:${#h2}}" = "$h2" ]; }; then
            ok=$((ok + 1))
        fi
    done
    echo "profile reads back (Settings whole, Filelist names one of the two files): $ok/$n runs"

    echo "--- 3. SIGTERM to a running kivpm"
    ok=0
    n=5
    for i in $(seq 1 "$n"); do
        rm -rf "$XDG_CONFIG_HOME/kivpm"
        start_app "KIVPM : $f1" "$f1"
        sleep 0.3
        xdotool key --window "$wid" Next 2>/dev/null || xdotool key Next
        xdotool key --window "$wid" Next 2>/dev/null || xdotool key Next
        sleep 0.3
        kill -TERM "$app_pid"
        wait_app
        list=$(record_hex Talvex.kivPM32 Filelist)
        h1=$(hex_of "$f1")
        if [ "$rc" -eq 0 ] && [ "${list:32:${#h1}}" = "$h1" ] && [ "$(le32 "$list" 4)" -gt 0 ]; then
            ok=$((ok + 1))
        fi
    done
    echo "state saved on SIGTERM (file and a top row past 0 stored, exit code 0): $ok/$n runs"
else
    echo "--- 2b and 3 skipped: no $bin, Xvfb or xdotool"
fi

echo "--- 4. cost of a save (Settings and Filelist) against plain durable replacements"
if [ -x "$build/bench/profile/bench_profile" ]; then
    "$build/bench/profile/bench_profile" --benchmark_format=csv 2>/dev/null | awk -F, '
        /^"BM_/ { gsub(/"/, "", $1); split($1, p, "/"); t[p[1] "/" p[2]] = $3; unit = $5; print $1 ": " $3 " " $5 }
        END {
            for (a in t) if (a ~ /^BM_ProfileSave/) {
                split(a, p, "/"); b = "BM_PlainAtomicReplace/" p[2]
                if (t[b] > 0) printf "save %s bytes / plain replacement: ratio %.2f\n", p[2], t[a] / t[b]
            }
        }'
fi
