#!/usr/bin/env python3
"""The ISO 8859 and Windows pages against Python's codecs.

Runs latin_dump (the code-page library decoding every byte of each page) and
checks each byte: the search reads the character the codec gives (a byte the
codec leaves undefined as the C1 control of its value); the screen shows the
same except for controls: C0 bytes and DEL as PC glyphs, the C1 controls as a
blank, the soft hyphen as a hyphen.
"""
import codecs
import subprocess
import sys

CODECS = {819: "iso8859_1", 912: "iso8859_2", 915: "iso8859_5", 923: "iso8859_15",
          1250: "cp1250", 1251: "cp1251", 1252: "cp1252"}


def expected(cp, b):
    try:
        return ord(codecs.decode(bytes([b]), CODECS[cp]))
    except UnicodeDecodeError:
        return b


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    faults = []
    seen = set()
    for line in out.splitlines():
        f = line.split()
        cp = int(f[0])
        if f[1] == "keeps-ascii":
            if f[2] != "1":
                faults.append(f"{cp}: does not keep ASCII")
            continue
        b, searched, shown = int(f[1], 16), int(f[2], 16), int(f[3], 16)
        seen.add(cp)
        want = expected(cp, b)
        if searched != want:
            faults.append(f"{cp} byte {b:02X}: searched as U+{searched:04X}, codec U+{want:04X}")
        if b < 0x20 or b == 0x7F:
            want_shown = None  # a PC glyph
        elif 0x80 <= want < 0xA0:
            want_shown = 0x20
        elif want == 0xAD:
            want_shown = 0x2010
        else:
            want_shown = want
        if want_shown is not None and shown != want_shown:
            faults.append(f"{cp} byte {b:02X}: shown as U+{shown:04X}, want U+{want_shown:04X}")
        if want_shown is None and shown in (b, 0):
            faults.append(f"{cp} byte {b:02X}: control shown as itself")
    if seen != set(CODECS):
        faults.append(f"pages dumped: {sorted(seen)}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
