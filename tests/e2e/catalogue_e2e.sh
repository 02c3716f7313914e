#!/usr/bin/env bash
# The built command's texts: where the catalogue is found, what shows when it is not, inserts,
# and which stream each severity goes to.
#   catalogue_e2e.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
src=${ORV_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
# shellcheck source=assert_lib.sh
. "$(dirname "$0")/assert_lib.sh"
# shellcheck source=messages_lib.sh
ORV_MC=$src/core/orvcomsg.mc
. "$(dirname "$0")/messages_lib.sh"

# run ARGS...: sets out, err and rc of one run of the command in $bin.
run() {
    out=$("$bin" "$@" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
}

bin=$build/orvlogon

run sys1 '%1x'
check "insert is taken literally" "$(MSG_87 '%1x')" "$err"
check "error goes to standard error only" "" "$out"
check "argument error exits 20" 20 "$rc"

run sys1 ''
check "empty insert" "$(MSG_87 '')" "$err"

run /?
check "usage goes to standard output only" "" "$err"
check "usage exits 0" 0 "$rc"

# A copy of the command and its library in a folder of its own, with a catalogue that lacks
# the usage title, run from a folder that holds a complete catalogue: the command must use the
# one beside its library and say which number it lacks.
mkdir -p "$work/app" "$work/cwd"
cp "$bin" "$build"/liborvcore.so* "$work/app/"
awk '/^MessageId=/{skip=($0 == "MessageId=1444")} !skip' \
    "$src/core/orvcomsg.mc" >"$work/partial.mc"
"$build/core/mc2cat" "$work/partial.mc" "$work/app/orvcomsg.cat"
cp "$build/orvcomsg.cat" "$work/cwd/"
bin=$work/app/orvlogon
out=$(cd "$work/cwd" && LD_LIBRARY_PATH="$work/app" "$bin" 2>/dev/null | head -n 1)
check "a number the catalogue lacks is named, and the file read" \
    "Message 1444 is not in the message catalogue $work/app/orvcomsg.cat." "$out"

rm "$work/app/orvcomsg.cat"
out=$(cd "$work/cwd" && LD_LIBRARY_PATH="$work/app" "$bin" x /y 2>&1)
# The second file is where the install puts the catalogue, relative to the library.
expected="Message 87 cannot be shown: the message catalogue $work/app/orvcomsg.cat or $work/*/orvcomsg.cat cannot be read. The insert for %1 is \"/y\"."
# shellcheck disable=SC2053
if [[ "$out" == $expected ]]; then pass; else
    fail "no catalogue beside the library, none taken from the current folder: expected <$expected>, got <$out>"
fi

assert_finish
