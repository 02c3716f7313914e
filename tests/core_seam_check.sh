#!/usr/bin/env bash
# The command (app/, messages/, providers/) reaches core only through what core gives it: the
# library's interface (core/include: "orvcore/...") and what core shares with the project's
# programs (core/shared: "orvshared/..."). A header that it names by its path under core/ itself
# ("console/...", "platform/...", "vault/...") is one of the library's own, which only the
# library's include root finds; on either platform that is a fault, also where only the other
# platform's build would see it.
#   core_seam_check.sh SOURCE_DIR
set -uo pipefail
top=${1:?name the source folder}
cd "$top" || exit 2
failed=0 checked=0
while IFS= read -r -d '' file; do
    while IFS= read -r header; do
        checked=$((checked + 1))
        if [[ -e core/$header ]]; then
            echo "FAIL $file includes \"$header\", a header of core's own (core/$header):" \
                 "give the command what it needs through core/include or core/shared"
            failed=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find app messages providers -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
             -print0 | sort -z)
if ((checked == 0)); then
    echo "FAIL no include of the command was found in $top"
    exit 1
fi
((failed)) && exit 1
echo "ok   $checked includes of the command, none of them a header of core's own"
