#!/usr/bin/env bash
# The document engine beside the tools a user would otherwise pick, in one
# run, on files made here in a temporary directory:
#   - IndexLines (in memory) on 64 MiB of 65536 lines beside `wc -l`
#   - hex rows through FetchRow on 1 MiB beside `xxd`
#   - FetchRow per row in the three modes
#   - OpenDocument of 1 MiB and of a sparse 1 GiB file: time and resident
#     memory right after the open
#   - the rest of the 64 MiB file loaded while the window waits (End)
#   - open and End on 65000 lines beside 50 million, and the index's memory
#     per line
#   - in the hex view, the slider to the last row of the 64 MiB file while it
#     is still loading, to the end of the paint, beside End's hurried load
#   - the scan + index of 64 MiB of ~70-byte log lines in memory, on one
#     thread and on the reader's piece workers, beside `wc -l`
#   - engine_bench on a 64 MiB log, a 3 GB log, 64 MiB and 100 million
#     empty lines: End beside `wc -l`, peak memory, the memory a line the
#     process has grown by after End beside what the index counts, the first
#     screen, FetchRow cold/warm
#   - End through the program's main window (end_bench: the End key to the
#     paint of the last rows) on the same files, beside `wc -l`
#   bench/document/run.sh BUILD_DIR
# KV_BENCH_BIG names a ready large log to take instead of making one.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" document document_bench)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# 64 MiB in lines of 1023 characters and LF: exactly 65536 lines.
# (65536 x 1023 base64 characters come from 50282496 bytes.)
head -c 50282496 /dev/urandom | base64 -w 1023 > "$tmp/f64m"
# 1 MiB in 16384 lines of 63 characters and LF.
head -c 774144 /dev/urandom | base64 -w 63 > "$tmp/f1m"
# 1 GiB: the same first MiB, the rest a hole (its lines are in the first MiB,
# so the open reads no more than for the small file).
cp "$tmp/f1m" "$tmp/f1g"
truncate -s 1G "$tmp/f1g"

# 65000 lines, and 50 million lines (about 440 MB): the same kind of lines.
seq 65000 > "$tmp/f65k"
seq 50000000 > "$tmp/f50m"

# 64 MiB of log lines of about 70 bytes, for the line scan beside `wc -l`
# and a memchr loop.
python3 - "$tmp/log70" <<'PY'
import random, sys
random.seed(70)
lv = ["INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"]
out, size, i = [], 0, 0
while size < 64 << 20:
    s = "12-%02d %02d:%02d:%02d.%03d %s w%02d req=%06x %s\n" % (
        1 + i // 3000000 % 28, i // 100000 % 24, i // 1000 % 60, i // 17 % 60, i % 1000,
        random.choice(lv), random.randrange(32), random.getrandbits(24),
        "x" * random.randrange(8, 32))
    out.append(s); size += len(s); i += 1
open(sys.argv[1], "w").write("".join(out))
PY
export KV_BENCH_LOG70="$tmp/log70"
export KV_BENCH_64M="$tmp/f64m" KV_BENCH_1M="$tmp/f1m" KV_BENCH_1G="$tmp/f1g"
export KV_BENCH_65K="$tmp/f65k" KV_BENCH_50M="$tmp/f50m"
"$bin" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null
jump="$(bench_binary "$build" document hexjump_bench)"
"$jump" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$tmp/jump.json" --benchmark_out_format=json >/dev/null

# The peers, with the file in the page cache.
time_peer "$tmp/wc.json" wc -l "$tmp/f64m"
time_peer "$tmp/xxd.json" xxd "$tmp/f1m"
time_peer "$tmp/wc70.json" wc -l "$tmp/log70"

python3 - "$tmp" <<'PY'
import json, sys, os
tmp = sys.argv[1]
runs = {}
for name in ("ours.json", "jump.json"):
    for b in json.load(open(os.path.join(tmp, name)))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            runs[b["run_name"]] = b
def peer(name):
    return json.load(open(os.path.join(tmp, name)))["results"][0]["median"]
MB = 1e6
size64 = os.path.getsize(os.path.join(tmp, "f64m"))
size1 = os.path.getsize(os.path.join(tmp, "f1m"))

print("median of 5 runs (kivpm) / of 10 runs (peers); MB = 10^6 bytes")
ours = runs["BM_IndexLines"]["bytes_per_second"] / MB
wc = size64 / peer("wc.json") / MB
print(f"IndexLines, 64 MiB, {int(runs['BM_IndexLines']['lines'])} lines: "
      f"{ours:9.0f} MB/s   wc -l {wc:9.0f} MB/s   ratio {ours / wc:5.2f}  (goal >= 1)")
size70 = os.path.getsize(os.path.join(tmp, "log70"))
wc70 = size70 / peer("wc70.json") / MB
mc = runs["BM_MemchrLog70"]["bytes_per_second"] / MB
lines70 = int(runs["BM_MemchrLog70"]["lines"])
print(f"Line scan, 64 MiB log, {size70 / lines70:.1f} bytes a line: wc -l {wc70:6.0f} MB/s   "
      f"memchr loop (in memory) {mc:6.0f} MB/s")
threads = next(k for k in runs if k.startswith("BM_IndexLog70Threads/"))
for name, what, goal in (("BM_ScanLog70", "ScanLineStarts", 1.5),
                         ("BM_IndexLog70", "scan + index", 1.5),
                         (threads, "scan + index on " + threads.split("/")[1] + " threads", 4)):
    r = runs[name]["bytes_per_second"] / MB
    print(f"  {what:<26} {r:6.0f} MB/s   / wc -l {r / wc70:5.2f} (goal >= {goal})   "
          f"/ memchr {r / mc:5.2f} (goal >= 1)")
ours = runs["BM_FetchRow/2"]["bytes_per_second"] / MB
xxd = size1 / peer("xxd.json") / MB
print(f"Hex FetchRow, 1 MiB:              {ours:9.0f} MB/s   xxd   {xxd:9.0f} MB/s   "
      f"ratio {ours / xxd:5.2f}  (goal >= 3)")
ht = runs["BM_HexRowFormat/0"]["bytes_per_second"] / MB
hb = runs["BM_HexRowFormat/1"]["bytes_per_second"] / MB
print(f"Hex row formatting (FormatHexRow), in memory: {ht:6.0f} MB/s   a bare C formatter of the "
      f"same row {hb:6.0f} MB/s   ratio {ht / hb:5.2f}  (goal >= 0.9)")
for arg, name in ((0, "text"), (1, "text+line #s"), (2, "hex")):
    b = runs[f"BM_FetchRow/{arg}"]
    print(f"FetchRow {name:<13} {1e9 / b['items_per_second']:7.1f} ns/row  ({int(b['rows'])} rows)")
h = runs["BM_HurriedLoad"]
print(f"End on 64 MiB while loading (reader hurried): {h['real_time']:8.1f} {h['time_unit']}, "
      f"{size64 / (h['real_time'] / 1000) / MB:6.0f} MB/s  (at the resting pace: {size64 / 65536 * 0.04:5.0f} s)")
j = runs["BM_HexJumpToEndWhileLoading/manual_time"]
print(f"Hex view, slider to the last row of 64 MiB while loading, to the full paint: "
      f"{j['real_time']:8.1f} {j['time_unit']}   End's hurried load {h['real_time']:8.1f} {h['time_unit']}   "
      f"ratio {j['real_time'] / h['real_time']:5.2f}  (goal ~1: the read, no rests)")
o1 = runs["BM_OpenDocument/1M/manual_time"]
og = runs["BM_OpenDocument/1G/manual_time"]
print(f"OpenDocument 1 MiB: {o1['real_time']:8.1f} {o1['time_unit']}, "
      f"resident +{o1['rss_kib']:.0f} KiB")
print(f"OpenDocument 1 GiB: {og['real_time']:8.1f} {og['time_unit']}, "
      f"resident +{og['rss_kib']:.0f} KiB   time ratio 1G/1M {og['real_time'] / o1['real_time']:5.2f}  (goal ~1)")
def named(prefix):
    return next(v for k, v in runs.items() if k.startswith(prefix))
s = named("BM_OpenAndEnd/65K")
b = named("BM_OpenAndEnd/50M")
for name, r in (("65000 lines", s), ("50M lines", b)):
    print(f"{name:<12} ({int(r['lines'])} lines): open {r['open_ms']:8.3f} ms  End {r['end_ms']:9.1f} ms "
          f"({r['lines'] / r['end_ms'] / 1000:6.2f} M lines/s)  index {r['index_bytes_per_line']:5.2f} bytes/line")
print(f"open ratio 50M/65000: {b['open_ms'] / s['open_ms']:5.2f}  (goal ~1)   "
      f"End per line ratio: {(b['end_ms'] / b['lines']) / (s['end_ms'] / s['lines']):5.2f}  (goal ~1)")
PY

# The engine on large logs, each in a fresh process: a 64 MiB log and one of
# about 3 GB (KV_BENCH_BIG_DIR: where to make it, default /tmp; it needs
# 3.2 GB free), End beside `wc -l`, peak memory, the open, FetchRow.
big="${KV_BENCH_BIG:-${KV_BENCH_BIG_DIR:-/tmp}/kv_bench_3g.log}"
engine="$(bench_binary "$build" document engine_bench)"
endbin="$(bench_binary "$build" document end_bench 2>/dev/null || true)"
python3 - "$tmp/log64m" <<'PY'
import random, sys
random.seed(7)
lv = ["INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"]
paths = ["/api/v1/users", "/api/v1/orders", "/static/app.js", "/health", "/login"]
out, size, i = [], 0, 0
while size < 64 << 20:
    s = "2026-12-%02d %02d:%02d:%02d.%03d %-5s [worker-%02d] req=%08x %s status=%d took=%dms%s\n" % (
        1 + i // 3000000 % 28, i // 100000 % 24, i // 1000 % 60, i // 17 % 60, i % 1000,
        random.choice(lv), random.randrange(32), random.getrandbits(32), random.choice(paths),
        random.choice([200, 200, 404, 500]), random.randrange(5000),
        " user=" + "x" * random.randrange(0, 60) if random.random() < 0.5 else "")
    out.append(s); size += len(s); i += 1
open(sys.argv[1], "w").write("".join(out))
PY
[ -s "$big" ] || for i in $(seq 48); do cat "$tmp/log64m"; done > "$big"
head -c 67108864 /dev/zero | tr '\0' '\n' > "$tmp/empty64m"
head -c 100000000 /dev/zero | tr '\0' '\n' > "$tmp/empty100m"

# The engine before this one (the whole file read into memory), built from
# the last commit that had it, so that FetchRow and the jump are compared in
# the same run. Without the repository's history the phase-1 figures stand in.
base_commit=ae005d2
base="$build/engine-base"
if [ ! -x "$base/engine_bench_base" ] && git cat-file -e "$base_commit^{commit}" 2>/dev/null; then
  rm -rf "$base" && mkdir -p "$base/src"
  git archive "$base_commit" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/b" -DKIVPM_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
    -DKIVPM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$base/b" -j5 --target kv_document >/dev/null
  "${CXX:-c++}" -std=c++20 -O2 -DKV_BENCH_BASE -I"$base/b/include/kv_platform_base" \
    -I"$base/b/include/kv_doscalls/public" -I"$base/b/include/kv_document/public" \
    "$(dirname "$0")/engine_bench.cpp" "$base/b/libkv_document.a" "$base/b/libkv_doscalls.a" \
    -lpthread -o "$base/engine_bench_base"
fi

# Dropping the page cache needs root; without it the cold figures are left out,
# and so they are with KV_BENCH_WARM_ONLY=1 (a machine shared with other runs).
drop_caches() {
  [ "${KV_BENCH_WARM_ONLY:-0}" = 1 ] && return 1
  sync && echo 3 > /proc/sys/vm/drop_caches 2>/dev/null
}
# glogg's peak resident memory once it has loaded the file (it is given
# $2 seconds), under a private Xvfb; nothing when glogg or Xvfb is missing.
glogg_rss() {
  command -v glogg >/dev/null && command -v Xvfb >/dev/null || return 0
  local d="$tmp/xvfb" pid kib
  rm -f "$d"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$d" 2>/dev/null &
  pid=$!
  for _ in $(seq 50); do [ -s "$d" ] && break; sleep 0.1; done
  kib=$(DISPLAY=":$(head -n1 "$d")" /usr/bin/time -f %M timeout "$2" glogg "$1" 2>&1 >/dev/null | tail -1) || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "glogg_rss_kib $kib"
}

for f in "$tmp/log64m" "$big" "$tmp/empty64m" "$tmp/empty100m"; do
  name=$(basename "$f")
  out="$tmp/$name.fig"
  cat "$f" > /dev/null
  echo "size $(stat -c %s "$f")" > "$out"
  time_peer "$tmp/wcl.json" wc -l "$f"
  python3 -c "import json,sys; print('wc_l_ms', json.load(open(sys.argv[1]))['results'][0]['median']*1000)" "$tmp/wcl.json" >> "$out"
  for i in 1 2 3; do "$engine" "$f" | sed "s/^/run$i./"; done >> "$out"
  [ -x "$base/engine_bench_base" ] && "$base/engine_bench_base" "$f" | sed 's/^/base./' >> "$out"
  # End through the main window: three fresh processes, each the median of 5.
  if [ -n "$endbin" ]; then
    for i in 1 2 3; do
      QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$endbin" "$f" 2>/dev/null | sed "s/^/win$i./"
    done >> "$out"
  fi
  if [ "$f" = "$big" ]; then
    if drop_caches; then
      t0=$(date +%s%N); dd if="$f" of=/dev/null bs=128k status=none; t1=$(date +%s%N)
      echo "dd_cold_ms $(( (t1 - t0) / 1000000 ))" >> "$out"
      drop_caches && "$engine" "$f" | sed 's/^/cold./' >> "$out"
      cat "$f" > /dev/null
    fi
    glogg_rss "$f" 20 >> "$out"
  fi
done

python3 - "$tmp" "$(basename "$big")" <<'PY'
import os, statistics, sys
tmp, big = sys.argv[1], sys.argv[2]
def figs(name):
    d = {}
    for line in open(os.path.join(tmp, name + ".fig")):
        k, v = line.split()
        d[k] = float(v)
    return d
def med(d, key, run="run"):
    v = [d[f"{run}{i}.{key}"] for i in (1, 2, 3) if f"{run}{i}.{key}" in d]
    return statistics.median(v), min(v), max(v)
def rng(m):
    return f"{m[0]:9.1f} ({m[1]:.1f}-{m[2]:.1f})"
# The phase-1 note's figures of the whole-file engine, when it cannot be built.
OLD = {"fetch_random_cold_ns": 490, "jump_repaint_us": 3.2}
print("engine on large files: median (range) of 3 fresh processes; page cache warm unless 'cold'")
for name in ("log64m", big, "empty64m", "empty100m"):
    d = figs(name)
    lines = d["run1.lines"]
    print(f"--- {name}: {d['size'] / 1e6:.0f} MB, {lines:.0f} lines")
    end = med(d, "end_ms")
    goal_end = 2 if name.startswith("empty") else 1.0
    print(f"  End to the last line  {rng(end)} ms   wc -l {d['wc_l_ms']:7.1f} ms   "
          f"ratio {end[0] / d['wc_l_ms']:5.2f}  (goal <= {goal_end})")
    if "cold.end_ms" in d:
        print(f"  End, page cache cold  {d['cold.end_ms']:9.1f} ms   dd bs=128k cold {d['dd_cold_ms']:7.0f} ms   "
              f"ratio {d['cold.end_ms'] / d['dd_cold_ms']:5.2f}  (goal <= 1.2)")
    peak = med(d, "rss_peak_kib")
    over = (peak[0] - d["run1.rss_start_kib"]) / 1024
    goal = 64 + 1.5 * lines / 2**20
    line = (f"  peak resident {peak[0] / 1024:7.1f} MiB (+{over:.1f} over the start)   file {d['size'] / 2**20:7.0f} MiB   "
            f"goal <= {goal:.1f} MiB over the start")
    if "glogg_rss_kib" in d:
        line += f"   glogg {d['glogg_rss_kib'] / 1024:6.1f} MiB"
    if "base.rss_peak_kib" in d:
        line += f"   whole-file engine {d['base.rss_peak_kib'] / 1024:7.1f} MiB"
    print(line)
    empty = name.startswith("empty")
    if "win1.end_ms" in d:
        w = med(d, "end_ms", "win")
        print(f"  End in the main window, key to the last rows painted {rng(w)} ms   wc -l {d['wc_l_ms']:7.1f} ms   "
              f"ratio {w[0] / d['wc_l_ms']:5.2f}  (goal <= {2 if empty else 1})")
    grown = statistics.median(
        (d[f"run{i}.rss_end_kib"] - d[f"run{i}.rss_start_kib"]) * 1024 / lines for i in (1, 2, 3))
    print(f"  memory a line: the process grown by {grown:5.3f} bytes after End, the index counts "
          f"{d['run1.index_bytes_per_line']:5.3f}  (goal <= {1.0 if empty else 1.2} as grown)")
    op = med(d, "open_first_screen_ms")
    print(f"  open to the first screen {rng(op)} ms")
    base = "base.fetch_random_cold_ns" in d
    for key, unit, what in (("fetch_random_cold_ns", "ns", "FetchRow, random row, block not cached"),
                            ("fetch_random_warm_ns", "ns", "FetchRow, random row, block cached"),
                            ("jump_repaint_us", "us", "repaint of 60 rows after a random jump")):
        m = med(d, key)
        old = d.get(f"base.{key}", OLD.get(key))
        src = "whole-file engine, this run" if base else "phase-1 note"
        txt = f"  {what:<40} {rng(m)} {unit}"
        if old:
            txt += f"   {src} {old:8.1f} {unit}   ratio {m[0] / old:6.2f}  (goal <= 2)"
        print(txt)
b, s = figs(big), figs("log64m")
ob, os_ = med(b, "open_first_screen_ms")[0], med(s, "open_first_screen_ms")[0]
print(f"open, first screen: {big} {ob:.3f} ms / 64 MiB {os_:.3f} ms   ratio {ob / os_:5.2f}  (goal <= 1.1)")
PY
