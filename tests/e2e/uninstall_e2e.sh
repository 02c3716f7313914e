#!/usr/bin/env bash
# A source install taken out again: `cmake --install` of BUILD into a DESTDIR of its own, then
# the uninstall target; no file of the install is left, and a file of someone else's in one of
# its folders stays.
#   uninstall_e2e.sh BUILD
here=$(dirname "${BASH_SOURCE[0]}")
ORVLOGON=${ORVLOGON:-unused}
source "$here/e2e_lib.sh"
build=${1:?name the build folder}
dest=$E2E_RUNS/dest
prefix=/opt/orvane-uninstall

case_name "install, then uninstall"
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$E2E_RUNS/install.log" 2>&1
check "installed" 0 "$?"
check "the command is there" yes "$([[ -x $dest$prefix/bin/orvlogon ]] && echo yes)"
for completion in bash-completion/completions/orvlogon zsh/site-functions/_orvlogon \
        fish/vendor_completions.d/orvlogon.fish; do
    check "the completion where ${completion%%/*} looks" yes \
        "$([[ -f $dest$prefix/share/$completion ]] && echo yes)"
done
touch "$dest$prefix/bin/someone-elses"
DESTDIR=$dest cmake --build "$build" --target uninstall >"$E2E_RUNS/uninstall.log" 2>&1
check "uninstalled" 0 "$?"
check "files left" "$prefix/bin/someone-elses" "$(cd "$dest" && find . ! -type d | sed 's|^\.||')"
e2e_finish
