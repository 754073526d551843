# Writes a log of about BYTES bytes of made-up lines to OUT, ending with the
# line LAST (when given), which holds the targets the search benchmarks
# look for; the other lines hold none of them.
#   python3 bench/make_log.py OUT BYTES [LAST]
import random, sys
random.seed(11)
levels = ["INFO ", "WARN ", "DEBUG", "TRACE"]
words = ["served", "queued", "cached", "retried", "opened", "closed", "parsed"]
out = []
size = 0
target = int(sys.argv[2])
last = sys.argv[3] + "\n" if len(sys.argv) > 3 else ""
while size < target - len(last):
    l = "2026-12-%02d %02d:%02d:%02d.%03d %s worker%d request %d %s in %d ms\n" % (
        random.randint(1, 28), random.randint(0, 23), random.randint(0, 59), random.randint(0, 59),
        random.randint(0, 999), random.choice(levels), random.randint(1, 64), random.randint(1, 99999),
        random.choice(words), random.randint(1, 999))
    out.append(l)
    size += len(l)
out.append(last)
open(sys.argv[1], "w").write("".join(out))
