# Writes a log of about BYTES bytes to OUT for the filter benchmark: lines
# like those of bench/make_log.py, of which 0.1 % hold ZQXJ, 10 % the word
# throttled, 2 % the level ERROR and 1 % a number like 555-1234. A part of
# at most 64 MiB is made and repeated up to the size.
#   python3 bench/filter/make_filter_log.py OUT BYTES
import random, sys
random.seed(29)
levels = ["INFO ", "WARN ", "DEBUG", "TRACE"]
words = ["served", "queued", "cached", "retried", "opened", "closed", "parsed"]
target = int(sys.argv[2])
cb_part = min(target, 64 << 20)
lines = []
size = 0
while size < cb_part:
    u = random.random()
    level = "ERROR" if random.random() < 0.02 else random.choice(levels)
    word = "throttled" if random.random() < 0.10 else random.choice(words)
    extra = ""
    if random.random() < 0.01:
        extra += " id %03d-%04d" % (random.randint(100, 999), random.randint(0, 9999))
    if u < 0.001:
        extra += " ZQXJ"
    l = "2026-12-%02d %02d:%02d:%02d.%03d %s worker%d request %d %s in %d ms%s\n" % (
        random.randint(1, 28), random.randint(0, 23), random.randint(0, 59), random.randint(0, 59),
        random.randint(0, 999), level, random.randint(1, 64), random.randint(1, 99999),
        word, random.randint(1, 999), extra)
    lines.append(l)
    size += len(l)
part = "".join(lines).encode()
with open(sys.argv[1], "wb") as f:
    written = 0
    while written < target:
        f.write(part)
        written += len(part)
