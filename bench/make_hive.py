#!/usr/bin/env python3
"""Makes a large machine hive for the listing's benchmarks from a real one.

    make_hive.py SOURCE SIZE_MIB OUT

OUT holds every key of SOURCE, with filler keys of the kind an installed machine gathers (class
registrations, each with a few values) added until the file is SIZE_MIB MiB, and the keys that
the provider listing reads (the provider order and each provider's NetworkProvider key) moved to
the end, where a reader that walks the file meets them last."""
import re
import sys

source, size_mib, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
target = int(size_mib * 1024 * 1024)

with open(source, encoding="utf-8", errors="surrogateescape", newline="") as f:
    text = f.read()

# A key's section starts with a line "[path] stamp" and runs to the next such line.
starts = [m.start() for m in re.finditer(r"^\[", text, re.MULTILINE)]
if not starts:
    sys.exit(f"make_hive.py: {source} holds no keys")
header = text[: starts[0]]
sections = [text[a:b] for a, b in zip(starts, starts[1:] + [len(text)])]
wanted = re.compile(r"^\[[^\]]*\\\\(NetworkProvider|Order)\]", re.IGNORECASE)
listed = [s for s in sections if wanted.match(s)]
others = [s for s in sections if not wanted.match(s)]
if not listed:
    sys.exit(f"make_hive.py: {source} holds no network provider keys")


def filler(i):
    guid = f"{{{i:08X}-BE7C-4F1E-9A3D-{i * 2654435761 % (1 << 48):012X}}}"
    return (
        f"[Software\\\\Classes\\\\CLSID\\\\{guid}\\\\InprocServer32] 1735550000\n"
        f"#time=1db5a{i % 0xFFFFFFF:07x}000000\n"
        f'@="C:\\\\windows\\\\system32\\\\benchfill{i % 997}.dll"\n'
        f'"ThreadingModel"="Both"\n'
        f'"Version"=dword:{i:08x}\n\n'
    )


with open(out, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
    written = f.write(header) + sum(f.write(s) for s in others)
    tail = sum(len(s.encode("utf-8", "surrogateescape")) for s in listed)
    i = 0
    while written + tail < target:
        written += f.write(filler(i))
        i += 1
    for s in listed:
        f.write(s)
