#!/usr/bin/env bash
# An installed tree of the command (ORVLOGON names its bin/orvlogon): it runs on the library and
# the catalogue of its own tree, wherever the tree lies, and says which file it looked for when
# the catalogue is missing.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
need_tools binutils readelf || exit 1
source "$here/installed_lib.sh"
read_exact usage "$here/expected/usage.txt"
tree=$INSTALLED_TREE

case_name "every text shows from the installed catalogue"
orv
check "usage text" "$usage" "$RUN_OUT"
check "usage exit code" 0 "$RUN_RC"
orv sys1 /x
expect_run 20 "" "$(MSG_87 /x)"

case_name "the library loaded is the tree's own"
check_contains "liborvcore from the tree" "$tree/" "$INSTALLED_CORE"
installed=$tree/share/orvane/orvcomsg.cat
check "the catalogue is in the tree's data folder" yes "$([[ -f $installed ]] && echo yes)"

# A copy of the tree's files (same layout) without the catalogue, run from a folder that holds a
# good one: nothing is taken from the current folder, and the stand-in names the files looked for
# and the insert.
case_name "a tree without its catalogue"
copy=$E2E_RUNS/copy
libdir=${INSTALLED_LIBDIR#"$tree"/}
mkdir -p "$copy/bin" "$copy/$libdir" "$copy/share/orvane" "$E2E_RUNS/cwd"
cp "$ORVLOGON" "$copy/bin/"
cp -a "$INSTALLED_LIBDIR"/liborvcore.so* "$copy/$libdir/"
cp "$installed" "$E2E_RUNS/cwd/"
# A command without a RUNPATH (a distribution's, in /usr) is told where the copy's library is.
copy_env=()
readelf -d "$ORVLOGON" | grep -q '(RUNPATH)' || copy_env=("LD_LIBRARY_PATH=$copy/$libdir")
out=$(cd "$E2E_RUNS/cwd" && env "${copy_env[@]}" "$copy/bin/orvlogon" sys1 /y 2>&1)
check "stand-in for message 87" \
    "Message 87 cannot be shown: the message catalogue $copy/$libdir/orvcomsg.cat or $copy/share/orvane/orvcomsg.cat cannot be read. The insert for %1 is \"/y\"." \
    "$out"

e2e_finish
