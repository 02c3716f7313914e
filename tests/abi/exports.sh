#!/usr/bin/env bash
# The symbols that a build of the core library exports, one a line, demangled and sorted:
#   exports.sh linux  liborvcore.so   (nm -D: with type letter and symbol version)
#   exports.sh win64  orvcore.dll     (the DLL's export table)
#   exports.sh check  PLATFORM LIBRARY LIST   compares with LIST; a difference fails, and names it
set -euo pipefail
list_exports() {
    case $1 in
        linux) nm -D --defined-only --demangle "$2" | cut -d' ' -f2- ;;
        win64)
            x86_64-w64-mingw32-objdump -p "$2" |
                sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | x86_64-w64-mingw32-c++filt ;;
        *) echo "unknown platform $1" >&2; exit 2 ;;
    esac | LC_ALL=C sort
}
if [ "$1" = check ]; then
    actual=$(list_exports "$2" "$3")
    if ! diff -u "$4" <(printf '%s\n' "$actual"); then
        echo "FAIL: the exports of $3 differ from $4 (- listed, + exported)."
        echo "An intended change of the library's interface updates $4 (and, for a removal or a"
        echo "changed signature, the SONAME)."
        exit 1
    fi
    echo "the $(grep -c . <<<"$actual") exports of $(basename "$3") are those of $(basename "$4")"
else
    list_exports "$@"
fi
