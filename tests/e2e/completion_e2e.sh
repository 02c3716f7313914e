#!/usr/bin/env bash
# The completions of packaging/, bash first and then zsh and fish on the same table: what each
# offers at each place of the command's forms; for bash, the same under the shell options that
# change globbing and beside one-letter folders (which /? matches as a pattern); and that none
# runs the command (a stand-in orvlogon first in PATH records any run) or reads a vault (no
# session bus, no password store is reachable from here), and bash's reads no folder.
#   ORVLOGON=... completion_e2e.sh [COMPLETION_FILE]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}

# words | offered (a lone /? goes onto the line as /\?, so that the line does not glob it)
cases=(
    "|/? /c /d"
    "/|/? /c /d"
    "/?|/\\?"
    "/\\?|/\\?"
    "/d|/d"
    "/C|/C"
    "/D|/D"
    "/x|"
    "sy|"
    "sys1 |/c /p /u"
    "sys1 /|/c /p /u"
    "sys1 /U|/U"
    "sys1 /P|/P"
    "sys1 /u user1 /C|/C"
    "sys1 /u |"
    "sys1 /u us|"
    "sys1 /u user1 |/c /p"
    "sys1 /U user1 /p secret |/c"
    "sys1 /u user1 /P |"
    "sys1 /c |"
    "/c |"
    "/d |"
    "/C |"
    "/D |"
    "/? |"
    "/\\? |"
)
# The table in a folder with one-letter folders beside it (what /? and /c would match as
# patterns), under each shell option that changes what a pattern gives.
beside=$E2E_RUNS/beside
mkdir -p "$beside"/{c,d,p,u,q}
cd "$beside" || exit 1
for options in "" failglob nullglob "nullglob dotglob" nocaseglob "extglob globstar"; do
    case_name "what each place of the forms offers (shopt -s ${options:-nothing})"
    # shellcheck disable=SC2086
    [[ -z $options ]] || shopt -s $options
    for row in "${cases[@]}"; do
        words=${row%%|*} want=${row#*|}
        read -r -a argv <<<"$words"
        [[ $words == *" " || -z $words ]] && argv+=("")
        check "offered for <$words>" "$want" "$(offered "${argv[@]}" 2>&1)"
    done
    # shellcheck disable=SC2086
    [[ -z $options ]] || shopt -u $options
done
cd - >/dev/null || exit 1

# Whatever folders / holds: the completion reads none, as a pattern would (bash reads the folder
# of /? to expand it), so that no folder can change what it offers.
case_name "the completion reads no folder"
if ! need_tools strace strace; then
    fail "strace is needed to see which folders the completion reads"
elif ! strace -f -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace may not trace here: which folders the completion reads is not looked at"
else
    traced=$(strace -f -qq -e trace=getdents64,getdents -o "$E2E_RUNS/trace" \
        bash --norc --noprofile -c 'source "$1"; COMP_WORDS=(orvlogon /); COMP_CWORD=1
                                    _orvlogon; printf "%s\n" "${COMPREPLY[@]}"' - "$file" 2>&1)
    check "offered for </>, traced" "/? /c /d" "$(paste -sd' ' <<<"$traced")"
    check "folders read" "" "$(grep getdents "$E2E_RUNS/trace")"
fi
# The zsh and fish completions offer the same at each place. zsh quotes what it inserts, /? as
# /\? even among others; fish shows /? and quotes it as it inserts it.
case_name "zsh: what each place of the forms offers"
if need_tools zsh zsh; then
    mkdir -p "$E2E_RUNS/zsh"
    cp "$here/../../packaging/orvlogon.zsh-completion" "$E2E_RUNS/zsh/_orvlogon"
    for row in "${cases[@]}"; do
        words=${row%%|*} want=${row#*|}
        got=$(cd "$beside" && timeout -k 5 60 zsh -f "$here/completion_zsh.zsh" "$E2E_RUNS/zsh" \
                  "$E2E_RUNS/zsh.out" "orvlogon $words" 2>&1 &&
              LC_ALL=C sort "$E2E_RUNS/zsh.out" | paste -sd' ')
        check "offered for <$words>" "${want//'/?'/'/\?'}" "${got//'/\\?'/'/\?'}"
    done
else
    fail "zsh is needed to test the zsh completion"
fi
case_name "fish: what each place of the forms offers"
if need_tools fish fish; then
    for row in "${cases[@]}"; do
        words=${row%%|*} want=${row#*|}
        got=$(cd "$beside" && timeout -k 5 60 fish --no-config -c \
                  'source $argv[1]; complete -C "orvlogon $argv[2]"' \
                  "$here/../../packaging/orvlogon.fish" "$words" 2>&1 | cut -f1 | LC_ALL=C sort |
              paste -sd' ')
        check "offered for <$words>" "${want//'/\?'/'/?'}" "$got"
    done
else
    fail "fish is needed to test the fish completion"
fi

check "the command never ran" no "$([[ -e $E2E_RUNS/ran ]] && echo yes || echo no)"
e2e_finish
