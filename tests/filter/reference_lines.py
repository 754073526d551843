#!/usr/bin/env python3
# The reference for the filter's list: the rows of FILE (0-based) whose
# text, decoded in CODEC, PATTERN finds with Python's re. Rows end at LF,
# a CR before it belongs to the end; a last row without an end counts.
# Usage: reference_lines.py FILE CODEC PATTERN [i] [v]
#   i: without regard to case; v: the rows that do not match.
import re
import sys

path, codec, pattern = sys.argv[1], sys.argv[2], sys.argv[3]
flags = sys.argv[4:]
rx = re.compile(pattern, re.IGNORECASE if "i" in flags else 0)
data = open(path, "rb").read()
rows = data.split(b"\n")
if rows and rows[-1] == b"" and len(rows) > 1:
    rows.pop()
for n, raw in enumerate(rows):
    if raw.endswith(b"\r"):
        raw = raw[:-1]
    found = rx.search(raw.decode(codec)) is not None
    if found != ("v" in flags):
        print(n)
