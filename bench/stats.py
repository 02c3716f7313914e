#!/usr/bin/env python3
"""Reads the times of paired runs, one line per pair (the command's seconds, then its anchor's), as
bench/timer.c and bench/pairs.py write them, and prints the median time of each, in seconds, the
median of the pairs' ratios (the command's time over the anchor's in the same pair) and that
ratio's first and third quartiles, its spread."""
import statistics
import sys

with open(sys.argv[1]) as f:
    pairs = [tuple(map(float, line.split())) for line in f if line.strip()]
ours, peer = [p[0] for p in pairs], [p[1] for p in pairs]
ratios = [a / b for a, b in pairs if b > 0]
if len(ratios) >= 2:
    q1, _, q3 = statistics.quantiles(ratios, n=4, method="inclusive")
else:
    q1 = q3 = ratios[0]
print(f"{statistics.median(ours):.6f} {statistics.median(peer):.6f} "
      f"{statistics.median(ratios):.3f} {q1:.3f} {q3:.3f}")
