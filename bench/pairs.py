#!/usr/bin/env python3
"""Times a command against its anchor in adjacent pairs, for the rows whose runs need a
preparation, a check or input (bench/timer.c times the others with less of its own cost): each
pair runs both, one right after the other, the order swapped from one pair to the next, so that a
machine that gets busier or quieter during the run weighs on both alike. Writes one line per pair,
the command's seconds and the anchor's, which stats.py reads.

    pairs.py --out OUT [--runs N] [--warmup N] [--input TEXT]
             [--prepare SHELL_COMMAND] [--check SHELL_COMMAND]
             [--prepare-anchor SHELL_COMMAND] [--check-anchor SHELL_COMMAND] -- COMMAND ANCHOR

COMMAND and ANCHOR are split as a shell would split words, and run without a shell, their
output thrown away; --input is given to both on standard input through a pipe. --prepare runs
(through sh, untimed) before every timed run, --check after every run: a check that fails means
the run did not do the work. The -anchor forms, when given, are the anchor's own (the others are
then the command's alone). A run or check that fails ends the script with exit code 1 and the
reason on standard error."""
import argparse
import shlex
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=0)
    parser.add_argument("--prepare")
    parser.add_argument("--check")
    parser.add_argument("--prepare-anchor")
    parser.add_argument("--check-anchor")
    parser.add_argument("--input")
    parser.add_argument("commands", nargs=2)
    args = parser.parse_args()
    argvs = [shlex.split(c) for c in args.commands]
    prepare = [args.prepare, args.prepare_anchor or args.prepare]
    check = [args.check, args.check_anchor or args.check]
    data = args.input.encode() if args.input is not None else None

    def shell(command):
        return subprocess.run(["sh", "-c", command], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def run(which):
        if prepare[which]:
            shell(prepare[which])
        start = time.perf_counter()
        done = subprocess.run(argvs[which], input=data,
                              stdin=None if data is not None else subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            detail = done.stderr.decode(errors="replace").strip().splitlines()
            sys.exit(f"pairs.py: {args.commands[which].split()[0]} ended with exit code "
                     f"{done.returncode}: {detail[0] if detail else '(no message)'}")
        if check[which] and shell(check[which]) != 0:
            sys.exit(f"pairs.py: after {args.commands[which].split()[0]}: the check failed")
        return elapsed

    for i in range(args.warmup):
        run(i % 2)
        run(1 - i % 2)
    with open(args.out, "w") as out:
        for i in range(args.runs):
            first = i % 2
            took = [0.0, 0.0]
            took[first] = run(first)
            took[1 - first] = run(1 - first)
            out.write(f"{took[0]:.9f} {took[1]:.9f}\n")


main()
