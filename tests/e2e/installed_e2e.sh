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

# The tree's command started as users start it: by its bare name, found through PATH, and
# through symbolic links, to the command from another folder and to the tree's own folder, each
# by path and by name. Every way finds the tree's library and catalogue: the usage text shows
# whole, and a refusal shows its message.
case_name "the tree's command through PATH and symbolic links"
links=$E2E_RUNS/links
mkdir -p "$links/bin"
ln -s "$ORVLOGON" "$links/bin/orvlogon"
ln -s "$tree" "$links/tree"
# A command without a RUNPATH, outside /usr, is told where its library is: through the link to
# the tree when it is started through that link.
command_env=() linked_env=()
if ! readelf -d "$ORVLOGON" | grep -q '(RUNPATH)' && [[ $tree != /usr ]]; then
    command_env=("LD_LIBRARY_PATH=$INSTALLED_LIBDIR")
    linked_env=("LD_LIBRARY_PATH=$links/tree/${INSTALLED_LIBDIR#"$tree"/}")
fi
# way HOW FOLDER NAME [VAR=VALUE...]: runs NAME with FOLDER first in PATH, from another folder.
way() {
    local how=$1 folder=$2 name=$3 out err
    shift 3
    (cd "$links" && env "$@" PATH="$folder:$PATH" timeout 60 "$name" \
        >"$E2E_RUNS/way.out" 2>"$E2E_RUNS/way.err" </dev/null)
    check "exit code of the usage text, $how" 0 "$?"
    read_exact out "$E2E_RUNS/way.out"
    read_exact err "$E2E_RUNS/way.err"
    check "usage text, $how" "$usage" "$out"
    check "standard error of the usage text, $how" "" "$err"
    (cd "$links" && env "$@" PATH="$folder:$PATH" timeout 60 "$name" sys1 /x \
        >/dev/null 2>"$E2E_RUNS/way.err" </dev/null)
    check "exit code of the refusal, $how" 20 "$?"
    read_exact err "$E2E_RUNS/way.err"
    check "message 87, $how" "$(MSG_87 /x)"$'\n' "$err"
}
way "through PATH" "$(dirname "$ORVLOGON")" orvlogon "${command_env[@]}"
way "through a link to the command, by path" /nonexistent "$links/bin/orvlogon" "${command_env[@]}"
way "through a link to the command, through PATH" "$links/bin" orvlogon "${command_env[@]}"
way "through a link to the tree, by path" /nonexistent "$links/tree/bin/orvlogon" "${linked_env[@]}"
way "through a link to the tree, through PATH" "$links/tree/bin" orvlogon "${linked_env[@]}"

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
