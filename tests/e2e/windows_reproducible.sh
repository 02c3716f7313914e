#!/usr/bin/env bash
# The Windows ZIP is reproducible: a second build of the same source, configured in another
# folder (a longer path, at another time), packs a ZIP identical byte for byte to that of
# BUILD_WIN, and so does BUILD_WIN packed in another time zone (UTC+14: a ZIP entry's date is a
# wall-clock time); the SHA256SUMS beside each names it rightly. The PE headers hold no build
# time and name Windows 10.0.
#
#   tests/e2e/windows_reproducible.sh BUILD_WIN
# Ends with one line "N passed, N failed".
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: windows_reproducible.sh BUILD_WIN}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=assert_lib.sh
. "$root/tests/e2e/assert_lib.sh"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

other=$work/a/folder/of/another/length/build
if cmake -S "$root" -B "$other" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(cache CMAKE_TOOLCHAIN_FILE)" \
         -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" -DORV_BUILD_TESTS=OFF >"$work/build.log" 2>&1 &&
   cmake --build "$other" --parallel "${ORV_JOBS:-2}" --target orvlogon orvcore orvcomsg \
         >>"$work/build.log" 2>&1; then
    pass
else
    tail -n 30 "$work/build.log"
    check "the second build" built failed
fi
# pack NAME TZ BUILD: cpack of BUILD in time zone TZ, into $work/NAME; prints the ZIP's path.
pack() {
    (cd "$3" && TZ=$2 cpack -B "$work/$1" >"$work/cpack-$1.log" 2>&1) ||
        { cat "$work/cpack-$1.log" >&2; check "cpack in $3 (TZ=$2)" 0 1; }
    local zips=("$work/$1"/*.zip)
    echo "${zips[0]}"
}
# same WHAT ZIP1 ZIP2: the two ZIPs are identical; where not, which entries differ and how.
same() {
    check "$1" yes "$(cmp -s "$2" "$3" && echo yes)"
    cmp -s "$2" "$3" && return
    rm -rf "$work/u1" "$work/u2" && mkdir "$work/u1" "$work/u2"
    unzip -q "$2" -d "$work/u1" && unzip -q "$3" -d "$work/u2"
    diff -r "$work/u1" "$work/u2" | sed 's/^/  /'
    diff <(zipinfo -l "$2" | sed 1d) <(zipinfo -l "$3" | sed 1d) | sed 's/^/  /'
}
first=$(pack first UTC "$build")
east=$(pack east Pacific/Kiritimati "$build")
second=$(pack second UTC "$other")
same "one build packed in UTC and in UTC+14" "$first" "$east"
same "the ZIPs of the two builds" "$first" "$second"
for z in "$first" "$east" "$second"; do
    check "SHA256SUMS beside $(basename "$z")" "$(basename "$z"): OK" \
        "$(cd "$(dirname "$z")" && sha256sum -c SHA256SUMS 2>&1)"
done
for f in orvlogon.exe orvcore.dll orvcomsg.dll; do
    header=$(x86_64-w64-mingw32-objdump -p "$build/$f")
    check "$f: no build time in its PE header" 0 \
        "$(date -u +%s -d "$(sed -n 's/^Time\/Date\t\t//p' <<<"$header")")"
    # The manifest names Windows 10 and 11: the headers name the same oldest system.
    check "$f: subsystem and system version" "10.0 10.0" \
        "$(awk '$1 == "MajorSubsystemVersion" {s = $2} $1 == "MinorSubsystemVersion" {s = s "." $2}
                $1 == "MajorOSystemVersion" {o = $2} $1 == "MinorOSystemVersion" {o = o "." $2}
                END {print s, o}' <<<"$header")"
done
assert_finish
