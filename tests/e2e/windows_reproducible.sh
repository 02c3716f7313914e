#!/usr/bin/env bash
# The Windows ZIP is reproducible: a second build of the same source, configured in another
# folder (a longer path, at another time), packs a ZIP identical byte for byte to that of
# BUILD_WIN, and the SHA256SUMS beside each names it rightly.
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
for b in "$build" "$other"; do
    (cd "$b" && cpack -B "$work/zip-$(basename "$(dirname "$b")")" >"$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log"; check "cpack in $b" 0 1; }
done
first=("$work/zip-$(basename "$(dirname "$build")")"/*.zip)
second=("$work/zip-$(basename "$(dirname "$other")")"/*.zip)
check "the two ZIPs are identical" yes "$(cmp -s "${first[0]}" "${second[0]}" && echo yes)"
if ! cmp -s "${first[0]}" "${second[0]}"; then
    # Which entries differ, and how their dates and sizes show.
    mkdir "$work/u1" "$work/u2"
    unzip -q "${first[0]}" -d "$work/u1" && unzip -q "${second[0]}" -d "$work/u2"
    diff -r "$work/u1" "$work/u2" | sed 's/^/  /'
    diff <(zipinfo -l "${first[0]}" | sed 1d) <(zipinfo -l "${second[0]}" | sed 1d) | sed 's/^/  /'
fi
for z in "${first[0]}" "${second[0]}"; do
    check "SHA256SUMS beside $(basename "$z")" "$(basename "$z"): OK" \
        "$(cd "$(dirname "$z")" && sha256sum -c SHA256SUMS 2>&1)"
done
for f in orvlogon.exe orvcore.dll orvcomsg.dll; do
    check "$f: no build time in its PE header" 0 \
        "$(date -u +%s -d "$(x86_64-w64-mingw32-objdump -p "$build/$f" | sed -n 's/^Time\/Date\t\t//p')")"
done
assert_finish
