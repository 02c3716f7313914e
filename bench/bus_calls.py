#!/usr/bin/env python3
"""Sums up a `dbus-monitor --profile` log of one command's run: how many method calls it sent,
by name, and how long it waited for their answers (from each call to its reply, one after
another or overlapping: the figure is the time during which at least one call was waiting)."""
import sys

calls = {}   # serial -> (sender, time)
counts = {}
spans = []
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 5 or f[0] not in ("mc", "mr", "err"):
        continue
    # call: type time serial sender destination path interface member
    if f[0] == "mc" and len(f) >= 8:
        calls[(f[3], f[2])] = float(f[1])
        counts[f[7]] = counts.get(f[7], 0) + 1
    elif f[0] in ("mr", "err") and len(f) >= 6:
        # reply: type time serial sender destination reply_serial
        key = (f[4], f[5])
        if key in calls:
            spans.append((calls.pop(key), float(f[1])))
waited = 0.0
end = None
for a, b in sorted(spans):
    if end is None or a > end:
        waited += b - a
        end = b
    elif b > end:
        waited += b - end
        end = b
total = sum(counts.values())
names = ", ".join(f"{k} {v}" for k, v in sorted(counts.items(), key=lambda kv: -kv[1]))
print(f"{total} method calls ({names}); waited {waited * 1000:.1f} ms for answers")
