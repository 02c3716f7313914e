#!/usr/bin/env bash
# Other people's programs against the library's headers, each in programs/: a program written for
# 1.0 still builds and runs, with a deprecation warning that names each new name; one that
# follows the hints builds cleanly, with the namespace's names or with `using namespace orvcore;`;
# one with global helpers of its own by the old names builds cleanly and calls its own; one that
# drops the result of any of the store's operations gets a warning.
#   programs.sh CXX INCLUDE_DIR
set -uo pipefail
cxx=$1 include=$2
here=$(dirname "$0")/programs
work=$(mktemp -d "${TMPDIR:-/tmp}/orvcore-programs.XXXXXX")
trap 'rm -rf "$work"' EXIT

deprecated="use orvcore::upperAscii;use orvcore::lowerAscii;use orvcore::upperAsciiInPlace"
deprecated+=";use orvcore::equalsIgnoringAsciiCase;use orvcore::wipeSecret"
# program | compiler options | outcome: clean (builds with every warning an error, and runs),
# warns:TEXT;... (builds, runs, and the warnings hold each TEXT) or fails:TEXT;... (does not
# build, and the errors hold each TEXT)
cases=(
    "old_names.cpp|-Wall|warns:$deprecated"
    "old_names.cpp|-DORVCORE_NO_DEPRECATION_WARNINGS|clean"
    "new_names.cpp||clean"
    "using_namespace.cpp||clean"
    "own_names.cpp||clean"
    "results_ignored.cpp|-DDROP=0|clean"
    "results_ignored.cpp|-DDROP=1 -Werror=unused-result|fails:unused-result"
    "results_ignored.cpp|-DDROP=2 -Werror=unused-result|fails:unused-result"
    "results_ignored.cpp|-DDROP=3 -Werror=unused-result|fails:unused-result"
    "results_ignored.cpp|-DDROP=4 -Werror=unused-result|fails:unused-result"
)
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r program options outcome <<<"$row"
    read -r -a options <<<"$options"
    what="$program ${options[*]}"
    log=$work/log
    [ "$outcome" = clean ] && options+=(-Wall -Wextra -Werror)
    # A program without main is only compiled; one with main is built and run.
    grep -q '^int main' "$here/$program" || options+=(-c)
    "$cxx" -std=c++17 -I"$include" "${options[@]}" -o "$work/program" "$here/$program" >"$log" 2>&1
    built=$?
    bad=0
    if [[ $outcome == fails:* ]]; then
        [ "$built" -ne 0 ] || { echo "FAIL $what: builds, and should not"; bad=1; }
    elif [ "$built" -ne 0 ]; then
        echo "FAIL $what: does not build:"; cat "$log"; bad=1
    elif [[ " ${options[*]} " != *" -c "* ]]; then
        "$work/program" || { echo "FAIL $what: runs, but exits with $?"; bad=1; }
    fi
    texts=()
    [ "$outcome" = clean ] || IFS=';' read -r -a texts <<<"${outcome#*:}"
    for text in "${texts[@]}"; do
        grep -qF -- "$text" "$log" || { echo "FAIL $what: no diagnostic naming $text"; bad=1; }
    done
    [ "$bad" -eq 0 ] && echo "ok   $what: ${outcome%%:*}"
    failed=$((failed | bad))
done
exit "$failed"
