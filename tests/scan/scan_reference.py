# The independent reference of the scan's every-hit lists: the file's rows
# framed as the record format says and decoded in the code page, then
# Python's re over each row. Also makes the random files the test scans.
#   scan_reference.py make OUT CODEPAGE RECFM LRECL SEED
#   scan_reference.py match FILE CODEPAGE RECFM LRECL QUERIES.json
# RECFM: lines (CR, LF, CR LF end a row), ebcdic (0x15 and 0x25 end one) or
# fixed (a row every LRECL bytes). A query: target, regex, case, invert and
# only (the rows tested, or null); match prints each query's rows on a line.
import json, random, re, sys

ENCODING = {"850": "cp850", "037": "cp037", "1208": "utf-8"}


def rows_of(data, recfm, lrecl):
    if recfm == "fixed":
        return [data[i:i + lrecl] for i in range(0, len(data), lrecl)]
    ends = rb"\r\n|\r|\n" if recfm == "lines" else rb"[\x15\x25]"
    rows = re.split(ends, data)
    if rows and rows[-1] == b"":
        rows.pop()  # the last row ends at its terminator
    return rows


def make(out, cp, recfm, lrecl, seed):
    rng = random.Random(seed)
    words = ["alpha", "beta", "ERROR", "error", "Error", "555-1234", "12-345", "x", "kilo",
             "\u00e9t\u00e9", "\u00c4rger", "Stra\u00dfe", "ma\u00f1ana", "end", "\t", " ", "  "]
    if cp == "1208":
        words += ["\u212aelvin", "\u0663\u0664\u0665-\u0666\u0667\u0668\u0669", "\u03a9mega",
                  "na\u00efve"]
    enc = ENCODING[cp]
    if recfm == "fixed":
        text = []
        size = 0
        while size < 150000:
            text.append(rng.choice(words) + rng.choice(["", " ", "\t"]))
            size += len(text[-1])
        data = "".join(text).encode(enc)
        # A last record shorter than the others.
        data = data[: len(data) - rng.randint(0, lrecl - 1)]
    else:
        ends = ["\r\n", "\r", "\n"] if recfm == "lines" else ["\x15", "\x25"]
        out_rows = []
        size = 0
        while size < 200000:
            n = rng.randint(0, 14)
            if rng.random() < 0.01:
                n = rng.randint(8000, 16000)  # a row across the edge of a 64 KiB block
            row = "".join(rng.choice(words) + rng.choice(["", " "]) for _ in range(n))
            b = row.encode(enc)
            out_rows.append(b)
            size += len(b) + 1
        pieces = []
        for b in out_rows:
            e = rng.choice(ends)
            pieces.append(b + (e.encode("latin-1")))
        data = b"".join(pieces)
        if seed % 2 == 1:
            data = data.rstrip(b"\r\n\x15\x25")  # a last row without an end
    open(out, "wb").write(data)


def match(path, cp, recfm, lrecl, queries):
    data = open(path, "rb").read()
    rows = [r.decode(ENCODING[cp]) for r in rows_of(data, recfm, lrecl)]
    for q in json.load(open(queries)):
        pattern = q["target"] if q["regex"] else re.escape(q["target"])
        rx = re.compile(pattern, 0 if q["case"] else re.IGNORECASE)
        tested = q["only"] if q["only"] is not None else range(len(rows))
        hits = [i for i in tested
                if i < len(rows) and (rx.search(rows[i]) is not None) != bool(q["invert"])]
        print(" ".join(str(i) for i in hits))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
    else:
        match(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6])
