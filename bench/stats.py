#!/usr/bin/env python3
"""Reads the times of two commands in the form of hyperfine's JSON export, as bench/pairs.py
writes them (the command first, its anchor second), and prints
the median time of each, in seconds, and the median of the ratios of paired runs: the i-th run of
the command over the i-th run of the anchor."""
import json
import statistics
import sys

with open(sys.argv[1]) as f:
    results = json.load(f)["results"]
ours, peer = results[0]["times"], results[1]["times"]
pairs = min(len(ours), len(peer))
ratios = [ours[i] / peer[i] for i in range(pairs) if peer[i] > 0]
print(f"{statistics.median(ours):.6f} {statistics.median(peer):.6f} {statistics.median(ratios):.3f}")
