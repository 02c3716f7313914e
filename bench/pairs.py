#!/usr/bin/env python3
"""Times a command against its anchor in adjacent pairs: each pair runs both, one right after the
other, the order swapped from one pair to the next, so that a machine that gets busier or quieter
during the run weighs on both alike. Writes the times in the form of hyperfine's JSON export
(results[0] the command, results[1] the anchor), which stats.py reads.

    pairs.py --json OUT [--runs N] [--warmup N] [--prepare SHELL_COMMAND] [--check SHELL_COMMAND]
             [--input TEXT] -- COMMAND ANCHOR

COMMAND and ANCHOR are split as a shell would split words, and run without a shell, their
output thrown away; --input is given to both on standard input through a pipe. --prepare runs
(through sh, untimed) before every timed run of either, --check after every run: a check that
fails means the run did not do the work. A run or check that fails ends the script with exit
code 1 and the reason on standard error."""
import argparse
import json
import shlex
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--json", required=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=0)
    parser.add_argument("--prepare")
    parser.add_argument("--check")
    parser.add_argument("--input")
    parser.add_argument("commands", nargs=2)
    args = parser.parse_args()
    argvs = [shlex.split(c) for c in args.commands]
    data = args.input.encode() if args.input is not None else None

    def shell(command):
        return subprocess.run(["sh", "-c", command], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def run(which):
        if args.prepare:
            shell(args.prepare)
        start = time.perf_counter()
        done = subprocess.run(argvs[which], input=data,
                              stdin=None if data is not None else subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            detail = done.stderr.decode(errors="replace").strip().splitlines()
            sys.exit(f"pairs.py: {args.commands[which].split()[0]} ended with exit code "
                     f"{done.returncode}: {detail[0] if detail else '(no message)'}")
        if args.check and shell(args.check) != 0:
            sys.exit(f"pairs.py: after {args.commands[which].split()[0]}: the check failed")
        return elapsed

    for i in range(args.warmup):
        run(i % 2)
        run(1 - i % 2)
    times = [[], []]
    for i in range(args.runs):
        first = i % 2
        times[first].append(run(first))
        times[1 - first].append(run(1 - first))
    with open(args.json, "w") as f:
        json.dump({"results": [{"command": c, "times": t} for c, t in zip(args.commands, times)]}, f)


main()
