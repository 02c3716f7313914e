#!/usr/bin/env bash
# An installed tree of the command (ORVLOGON names its bin/orvlogon): it runs on the library and
# the catalogue of its own tree, wherever the tree lies, and says which file it looked for when
# the catalogue is missing.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
read_exact usage "$here/expected/usage.txt"

tree=$(cd "$(dirname "$ORVLOGON")/.." && pwd)

case_name "every text shows from the installed catalogue"
orv
check "usage text" "$usage" "$RUN_OUT"
check "usage exit code" 0 "$RUN_RC"
orv sys1 /x
expect_run 20 "" "$(MSG_87 /x)"

case_name "the library loaded is the tree's own"
loaded=$(LD_DEBUG=libs "$ORVLOGON" /? 2>&1 >/dev/null | sed -n 's/.*calling init: \(.*liborvcore\.so.*\)/\1/p')
check_contains "liborvcore from the tree" "$tree/" "$(realpath -m "$loaded")"

# A copy of the tree without its catalogue, run from a folder that holds a good one: nothing is
# taken from the current folder, and the stand-in names the files looked for and the insert.
case_name "a tree without its catalogue"
copy=$E2E_RUNS/copy
cp -a "$tree" "$copy"
catalogue=$(cd "$copy" && find . -name orvcomsg.cat)
check "one catalogue in the tree" 1 "$(grep -c . <<<"$catalogue")"
installed=$(realpath "$copy/$catalogue")
cp "$installed" "$E2E_RUNS/cwd.cat" && mkdir "$E2E_RUNS/cwd" && mv "$E2E_RUNS/cwd.cat" "$E2E_RUNS/cwd/orvcomsg.cat"
rm "$installed"
core=$(realpath "$(find "$copy" -name 'liborvcore.so.1' | head -n 1)")
out=$(cd "$E2E_RUNS/cwd" && "$copy/bin/orvlogon" sys1 /y 2>&1)
check "stand-in for message 87" \
    "Message 87 cannot be shown: the message catalogue $(dirname "$core")/orvcomsg.cat or $installed cannot be read. The insert for %1 is \"/y\"." \
    "$out"

e2e_finish
