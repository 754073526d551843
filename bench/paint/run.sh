#!/usr/bin/env bash
# Runs the paint benchmark offscreen and prints each of the view's figures
# beside drawing the same strings directly with QPainter::drawText, then a
# repaint in the middle of a 5 MB line beside an ordinary one, one as far into
# a 5 GiB sparse line as the bar goes, a repaint of the status line beside
# one of the client, line scrolls to and fro (ScrollLine)
# and in runs of 600 (ScrollRun, the slider moving every few steps), the same
# with long lines wrapped beside the plain view, and a repaint at End of 50
# million lines beside 65000.
#   bench/paint/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bin="$build/bench/paint/paint_bench"
[ -x "$bin" ] || bin="$(find "$build" -name paint_bench -type f -perm -u+x | head -1)"
out="$(mktemp)"
big="$(mktemp)"
trap 'rm -f "$out" "$big"' EXIT
# 50 million lines (about 440 MB), as in the document benchmark.
seq 50000000 > "$big"
KV_BENCH_50M="$big" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$bin" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"]] = (b["real_time"], b["time_unit"])
print(f"{'case':<22}{'kivpm':>14}{'drawText':>14}{'ratio':>8}  (median of 5, goal <= 1.30)")
for case in ("Repaint_Text", "Repaint_Hex", "ScrollLine_Text", "ScrollRun_Text"):
    ours, unit = runs["BM_View_" + case]
    peer, _ = runs["BM_Direct_" + case]
    print(f"{case:<22}{ours:>11.3f} {unit:<2}{peer:>11.3f} {unit:<2}{ours / peer:>8.2f}")
    if "BM_ViewNoBar_" + case in runs:
        nobar, _ = runs["BM_ViewNoBar_" + case]
        label = case + "-bar"
        print(f"{label:<22}{nobar:>11.3f} {unit:<2}{peer:>11.3f} {unit:<2}{nobar / peer:>8.2f}"
              "  (the view's bars left still)")
    if "BM_DirectBar_" + case in runs:
        peer, _ = runs["BM_DirectBar_" + case]
        label = case + "+bar"
        print(f"{label:<22}{ours:>11.3f} {unit:<2}{peer:>11.3f} {unit:<2}{ours / peer:>8.2f}"
              "  (peer also moves a QScrollBar)")
ordinary, unit = runs["BM_View_Repaint_Text"]
hl, _ = runs["BM_View_Repaint_Highlights8"]
print(f"repaint with 8 highlight patterns and the search's target {hl:9.3f} {unit}  beside an "
      f"ordinary repaint {ordinary:9.3f} {unit}  ratio {hl / ordinary:6.2f}  (goal <= 1.20)")
status, _ = runs["BM_View_StatusLine_Text"]
print(f"status line repaint {status:9.3f} {unit}  beside a client repaint {ordinary:9.3f} {unit}  "
      f"ratio {status / ordinary:6.3f}  (goal <= 0.10)")
long_, _ = runs["BM_View_Repaint_LongLineMiddle"]
print(f"repaint in the middle of a 5 MB line {long_:9.3f} {unit}  beside an ordinary repaint "
      f"{ordinary:9.3f} {unit}  ratio {long_ / ordinary:6.2f}")
huge, _ = runs["BM_View_Repaint_HugeLineFar"]
print(f"repaint far into a 5 GiB line of NULs {huge:9.3f} {unit}  beside an ordinary repaint "
      f"{ordinary:9.3f} {unit}  ratio {huge / ordinary:6.2f}")
# Wrapped, the window in the middle of a long line is full of its text: it
# is set beside the plain view's repaint of a full window of text as well.
print("wrapped lines beside the plain view (same window):")
for case, plain, what in (("Repaint_Text", "BM_View_Repaint_Text", "same file"),
                          ("ScrollLine_Text", "BM_View_ScrollLine_Text", "same file"),
                          ("ScrollRun_Text", "BM_View_ScrollRun_Text", "same file"),
                          ("Repaint_LongLineMiddle", "BM_View_Repaint_LongLineMiddle",
                           "one row of it"),
                          ("Repaint_LongLineMiddle", "BM_View_Repaint_Text", "full window"),
                          ("Repaint_HugeLineFar", "BM_View_Repaint_HugeLineFar",
                           "one row of it"),
                          ("Repaint_HugeLineFar", "BM_View_Repaint_Text", "full window")):
    wrapped, unit = runs["BM_ViewWrap_" + case]
    base, _ = runs[plain]
    print(f"  {case:<24}{wrapped:>9.3f} {unit:<2} wrapped {base:>9.3f} {unit:<2} plain "
          f"({what:<13}) ratio {wrapped / base:6.2f}")
small, unit = runs["BM_View_RepaintEnd_65K"]
big, _ = runs["BM_View_RepaintEnd_50M"]
print(f"repaint at End, 50 million lines {big:9.3f} {unit}  beside 65000 lines {small:9.3f} {unit}  "
      f"ratio {big / small:6.2f}  (goal ~1)")
PY
