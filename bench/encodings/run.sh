#!/usr/bin/env bash
# A UTF-16 file beside the same text in UTF-8, in one run: a 64 MiB log
# (its ASCII text; the UTF-16LE form is twice the bytes), the index (open,
# then the hurried reader to the last line) and a scan of every row for a
# literal only the last line holds. Goal: UTF-16 >= 0.5 x UTF-8 (in lines
# a second, the same lines either way).
#   bench/encodings/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" encodings encoding_bench)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$(dirname "$0")/../make_log.py" "$tmp/log8" $((64 << 20)) \
  "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log"
python3 -c "import sys; open(sys.argv[2],'wb').write(open(sys.argv[1],'rb').read().decode('utf-8').encode('utf-16-le'))" \
  "$tmp/log8" "$tmp/log16"
cat "$tmp/log8" "$tmp/log16" > /dev/null
"$bin" "$tmp/log8" > "$tmp/u8.fig"
"$bin" "$tmp/log16" utf16le > "$tmp/u16.fig"
python3 - "$tmp" <<'PY'
import os, sys
tmp = sys.argv[1]
def figs(n):
    return {k: float(v) for k, v in (l.split() for l in open(os.path.join(tmp, n)))}
a, b = figs("u8.fig"), figs("u16.fig")
print("best of 3; page cache warm; the same %d lines" % a["rows"])
for key, what in (("index_ms", "index (open to the last line)"), ("scan_ms", "scan for a literal on the last line")):
    print(f"{what:<38} UTF-8 {a[key]:8.1f} ms   UTF-16LE {b[key]:8.1f} ms   "
          f"speed ratio {a[key] / b[key]:5.2f}  (goal >= 0.5)")
print(f"found: UTF-8 row {a['hit_row']:.0f}, UTF-16LE row {b['hit_row']:.0f}")
PY
