#!/usr/bin/env bash
# The core library's ABI (libabigail) against the dump kept in the tree: the layout of every type
# that the headers of include/orvcore show (the members of CoreString, ComponentContext,
# ProductMessage, DefaultLogon, ...), the exported functions and their symbol versions. A program
# built against an earlier 1.x compiles these layouts into itself, so a change that exports
# names does not see (a member added to a class) fails here too.
# Types that only the library itself sees are left out (orvcore.abignore beside this script).
#   abi.sh dump  LIBRARY OUT        writes the dump of LIBRARY (built with debugging
#                                   information) to OUT
#   abi.sh check LIBRARY BASELINE   compares LIBRARY with BASELINE; any difference fails
set -euo pipefail
mode=$1 library=$2 file=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in abidw abidiff; do
    command -v "$tool" >/dev/null || { echo "no $tool: install the Debian package abigail-tools" >&2; exit 1; }
done
if ! readelf -S "$library" | grep -q '\.debug_info'; then
    echo "SKIP: $library has no debugging information (a Release build); the check needs it"
    exit 77
fi
# No folder of this build or machine goes into the dump, so that every build writes the same.
dump_options=(--no-corpus-path --no-comp-dir-path --no-show-locs)
case $mode in
    dump) abidw "${dump_options[@]}" --out-file "$file" "$library" ;;
    check)
        rc=0
        abidiff --no-show-locs --suppressions "$here/orvcore.abignore" "$file" "$library" >"${TMPDIR:-/tmp}/abidiff.$$" || rc=$?
        report=$(cat "${TMPDIR:-/tmp}/abidiff.$$"); rm -f "${TMPDIR:-/tmp}/abidiff.$$"
        if [ "$rc" -ne 0 ]; then
            printf '%s\n' "$report"
            echo "FAIL: the ABI of $library differs from $file (abidiff ended with $rc)."
            echo "An addition made on purpose (in a new symbol version) writes the dump again:"
            echo "  bash tests/abi/abi.sh dump $library $file"
            echo "A changed layout or a removal breaks the programs built today: it needs a new SONAME."
            exit 1
        fi
        echo "the ABI of $(basename "$library") is that of $(basename "$file")" ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
