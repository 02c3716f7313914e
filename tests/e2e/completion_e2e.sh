#!/usr/bin/env bash
# The bash completion of packaging/: what it offers at each place of the command's forms, and
# that it never runs the command (a stand-in orvlogon first in PATH records any run) nor reads
# a vault (no session bus, no password store is reachable from here).
#   ORVLOGON=... completion_e2e.sh [COMPLETION_FILE]
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
file=${1:-$here/../../packaging/orvlogon.bash-completion}
mkdir -p "$E2E_RUNS/bin"
printf '#!/bin/sh\necho ran >>"%s"\n' "$E2E_RUNS/ran" >"$E2E_RUNS/bin/orvlogon"
chmod +x "$E2E_RUNS/bin/orvlogon"
PATH=$E2E_RUNS/bin:$PATH
unset DBUS_SESSION_BUS_ADDRESS PASSWORD_STORE_DIR
# shellcheck source=/dev/null
source "$file"
check "registered for orvlogon" "complete -F _orvlogon orvlogon" "$(complete -p orvlogon)"

# complete WORD...: what the completion offers for the last word (empty: a new word), sorted.
offered() {
    COMP_WORDS=(orvlogon "$@")
    COMP_CWORD=$#
    COMP_LINE="orvlogon $*"
    COMP_POINT=${#COMP_LINE}
    _orvlogon
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs
}

case_name "what each place of the forms offers"
# words | offered
cases=(
    "|/? /c /d"
    "/|/? /c /d"
    "/d|/d"
    "sy|"
    "sys1 |/c /p /u"
    "sys1 /|/c /p /u"
    "sys1 /U|/U"
    "sys1 /u |"
    "sys1 /u us|"
    "sys1 /u user1 |/c /p"
    "sys1 /U user1 /p secret |/c"
    "sys1 /u user1 /P |"
    "sys1 /c |"
    "/c |"
    "/d |"
    "/? |"
)
for row in "${cases[@]}"; do
    words=${row%%|*} want=${row#*|}
    read -r -a argv <<<"$words"
    [[ $words == *" " || -z $words ]] && argv+=("")
    check "offered for <$words>" "$want" "$(offered "${argv[@]}")"
done
check "the command never ran" no "$([[ -e $E2E_RUNS/ran ]] && echo yes || echo no)"
e2e_finish
