#!/usr/bin/env python3
"""Makes a large machine hive for the listing's benchmarks from a real one.

    make_hive.py SOURCE SIZE_MIB OUT [SERVICES_SHARE]

OUT holds every key of SOURCE, with filler keys added until the file is SIZE_MIB MiB, spread the
way an installed machine gathers them: most under Software\\Classes (class and interface
registrations, type libraries, file types), some under other software and under
System\\CurrentControlSet\\Control (device classes), and some thousands under
System\\CurrentControlSet\\Services (services with their parameters, beside the keys that the
listing opens). With SERVICES_SHARE (a fraction, 0.2 for a fifth) the keys under Services take
that share of the file's bytes instead, as in the SYSTEM hive of a machine with many drivers,
where they are its largest part. It prints the share of the bytes that lie under Services. The keys that the provider listing reads (the provider order and each provider's
NetworkProvider key) are moved to the end, where a reader that walks the file meets them last.
So a reader that passes over keys by their path still meets filler where the listing looks."""
import re
import sys

if len(sys.argv) not in (4, 5):
    sys.exit("usage: make_hive.py SOURCE SIZE_MIB OUT [SERVICES_SHARE]")
source, size_mib, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
share = float(sys.argv[4]) if len(sys.argv) == 5 else None
target = int(size_mib * 1024 * 1024)

with open(source, encoding="utf-8", errors="surrogateescape", newline="") as f:
    text = f.read()

# A key's section starts with a line "[path] stamp" and runs to the next such line.
starts = [m.start() for m in re.finditer(r"^\[", text, re.MULTILINE)]
if not starts:
    sys.exit(f"make_hive.py: {source} holds no keys")
header = text[: starts[0]]
sections = [text[a:b] for a, b in zip(starts, starts[1:] + [len(text)])]
under_services = re.compile(r"^\[System\\\\CurrentControlSet\\\\Services\\\\", re.IGNORECASE)
wanted = re.compile(r"^\[[^\]]*\\\\(NetworkProvider|Order)\]", re.IGNORECASE)
listed = [s for s in sections if wanted.match(s)]
others = [s for s in sections if not wanted.match(s)]
if not listed:
    sys.exit(f"make_hive.py: {source} holds no network provider keys")

# Of every 100 filler keys: 80 under Software\Classes, 10 under other software, 5 device classes
# under Control, 5 under Services (at most kServiceKeys of them: an installed machine has a few
# thousand service keys, whatever else it holds).
kServiceKeys = 6000


def guid(i):
    return f"{{{i:08X}-BE7C-4F1E-9A3D-{i * 2654435761 % (1 << 48):012X}}}"


def stamp(i):
    return f"1735550000\n#time=1db5a{i % 0xFFFFFFF:07x}000000\n"


def classes(i):
    g, kind = guid(i), i % 4
    if kind == 0:
        return (
            f"[Software\\\\Classes\\\\CLSID\\\\{g}\\\\InprocServer32] {stamp(i)}"
            f'@="C:\\\\windows\\\\system32\\\\benchfill{i % 997}.dll"\n'
            f'"ThreadingModel"="Both"\n\n'
        )
    if kind == 1:
        return (
            f"[Software\\\\Classes\\\\Interface\\\\{g}\\\\ProxyStubClsid32] {stamp(i)}"
            f'@="{guid(i + 1)}"\n\n'
        )
    if kind == 2:
        return (
            f"[Software\\\\Classes\\\\TypeLib\\\\{g}\\\\1.0\\\\0\\\\win64] {stamp(i)}"
            f'@="C:\\\\windows\\\\system32\\\\benchlib{i % 89}.tlb"\n\n'
        )
    return (
        f"[Software\\\\Classes\\\\BenchFile.Type{i}\\\\shell\\\\open\\\\command] {stamp(i)}"
        f'@="\\"C:\\\\Program Files\\\\Bench\\\\open{i % 31}.exe\\" \\"%1\\""\n\n'
    )


def software(i):
    return (
        f"[Software\\\\BenchVendor{i % 53}\\\\Product{i % 211}\\\\Settings{i}] {stamp(i)}"
        f'"InstallPath"="C:\\\\Program Files\\\\Bench{i % 211}"\n'
        f'"Version"=dword:{i:08x}\n\n'
    )


def device_class(i):
    return (
        f"[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\{guid(i)}\\\\{i % 10000:04d}] "
        f"{stamp(i)}"
        f'"DriverDesc"="Bench device {i}"\n'
        f'"ProviderName"="Bench"\n\n'
    )


def service(n, i):
    # Each service has its key, a Parameters key and an Enum key.
    name = f"BenchSvc{n // 3}"
    sub = ("", "\\\\Parameters", "\\\\Enum")[n % 3]
    return (
        f"[System\\\\CurrentControlSet\\\\Services\\\\{name}{sub}] {stamp(i)}"
        f'"ImagePath"="C:\\\\windows\\\\system32\\\\{name}.sys"\n'
        f'"Start"=dword:00000003\n\n'
    )


def size(text):
    return len(text.encode("utf-8", "surrogateescape"))


with open(out, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
    written = f.write(header) + sum(f.write(s) for s in others)
    in_services = sum(size(s) for s in sections if under_services.match(s))
    tail = sum(size(s) for s in listed)
    i = services = 0
    while written + tail < target:
        slot = i % 100
        if share is not None:
            # Services while they are short of their share, the mix without them otherwise.
            if in_services < share * (written + tail):
                key = service(services, i)
                services += 1
                in_services += size(key)
            else:
                key = (classes, software, device_class)[0 if slot < 84 else 1 if slot < 95 else 2](i)
        elif slot < 80:
            key = classes(i)
        elif slot < 90:
            key = software(i)
        elif slot < 95 or services >= kServiceKeys:
            key = device_class(i)
        else:
            key = service(services, i)
            services += 1
            in_services += size(key)
        written += f.write(key)
        i += 1
    for s in listed:
        f.write(s)
    written += tail
print(f"{in_services / written * 100:.0f}")
