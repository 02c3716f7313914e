#!/usr/bin/env bash
# "orvlogon /d" end to end: the built command against Wine prefixes made, in a temporary folder of
# this test's own, from the hives beside this script. Compares exact standard output, standard
# error and exit codes. Usage: providers_e2e.sh path/to/orvlogon
#
# Where Wine is installed it also lists a prefix that Wine itself made and filled: a fresh one, in
# the same temporary folder. That takes some seconds; ORV_E2E_WINE=0 leaves it out.
set -u

orvlogon=${1:?usage: providers_e2e.sh path/to/orvlogon}
orvlogon=$(cd "$(dirname "$orvlogon")" && pwd)/$(basename "$orvlogon")
hives=$(cd "$(dirname "$0")" && pwd)/hives
# shellcheck source=e2e_prelude.sh
. "$(dirname "$0")/e2e_prelude.sh"
# shellcheck source=../sandbox/wine.sh
. "$e2e_dir/../sandbox/wine.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-providers-e2e.XXXXXX") || exit 1
on_exit "chmod -R u+w '$work' 2>/dev/null; rm -rf '$work'"

heading=$MSG_1462

# A prefix folder named $1 holding the hive $2 as its system.reg; prints its path.
prefix() {
    mkdir -p "$work/$1"
    cp "$hives/$2" "$work/$1/system.reg"
    printf '%s\n' "$work/$1"
}

# check_listing NAME EXIT STDOUT [VAR=VALUE...] -- ARGS...: runs orvlogon with exactly the given
# environment (and PATH) and the given arguments.
check_listing() {
    local name=$1 want_exit=$2 want_out=$3
    shift 3
    local vars=()
    while [[ $1 != -- ]]; do
        vars+=("$1")
        shift
    done
    shift
    local got_exit=0
    timeout 20 env -i PATH="$PATH" "${vars[@]}" "$orvlogon" "$@" >"$work/out" 2>"$work/err" ||
        got_exit=$?
    printf '%s' "$want_out" >"$work/want"
    if [[ $got_exit == "$want_exit" ]] && cmp -s "$work/want" "$work/out" && [[ ! -s $work/err ]]
    then
        pass "$name"
    else
        fail "$name: exit $got_exit, wanted $want_exit"
        diff -u "$work/want" "$work/out" | sed 's/^/     /'
        sed 's/^/     stderr: /' "$work/err"
    fi
}


nothing_listed="$heading"$'\n\n'
listed="$heading"$'\n\n'\
'  Name: Alpha Netz é中'$'\n''  ProviderPath: %SystemRoot%\system32\alpha.dll'$'\n\n'\
'  ProviderPath: C:\beta.dll'$'\n''  NAME: Beta'$'\n\n'\
'  name: Gamma, with its blank'$'\n\n'\
'  Name: for the empty item'$'\n\n'\
'  Name: Delta'$'\n\n'

listing=$(prefix listing listing.reg)
check_listing "lists the providers in order" 0 "$listed" WINEPREFIX="$listing" -- /d
check_listing "/D in capitals" 0 "$listed" WINEPREFIX="$listing" -- /D
check_listing "arguments after /d are not read" 0 "$listed" WINEPREFIX="$listing" -- /d /u x
check_listing "Order key missing" 20 "$nothing_listed" WINEPREFIX="$(prefix no-order no_order.reg)" -- /d
check_listing "Order key without values" 0 "$nothing_listed" \
    WINEPREFIX="$(prefix empty-order empty_order.reg)" -- /d
mkdir -p "$work/empty-prefix"
check_listing "prefix without system.reg" 20 "$nothing_listed" WINEPREFIX="$work/empty-prefix" -- /d
check_listing "prefix folder missing" 20 "$nothing_listed" WINEPREFIX="$work/not-there" -- /d
check_listing "file without Wine's header" 20 "$nothing_listed" \
    WINEPREFIX="$(prefix no-header no_header.reg)" -- /d
mkdir -p "$work/dir-prefix/system.reg"
check_listing "system.reg a folder" 20 "$nothing_listed" WINEPREFIX="$work/dir-prefix" -- /d
mkdir -p "$work/fifo-prefix"
mkfifo "$work/fifo-prefix/system.reg"
check_listing "system.reg a FIFO that no one writes" 20 "$nothing_listed" \
    WINEPREFIX="$work/fifo-prefix" -- /d
: >"$work/empty-prefix/system.reg"
check_listing "empty system.reg" 20 "$nothing_listed" WINEPREFIX="$work/empty-prefix" -- /d

# Without WINEPREFIX, Wine's prefix is ~/.wine.
mkdir -p "$work/home/.wine"
cp "$hives/listing.reg" "$work/home/.wine/system.reg"
check_listing "~/.wine without WINEPREFIX" 0 "$listed" HOME="$work/home" -- /d
check_listing "WINEPREFIX wins over ~/.wine" 20 "$nothing_listed" \
    HOME="$work/home" WINEPREFIX="$work/empty-prefix" -- /d
check_listing "neither WINEPREFIX nor HOME" 20 "$nothing_listed" -- /d
check_listing "relative WINEPREFIX, which Wine refuses" 20 "$nothing_listed" \
    HOME="$work/home" WINEPREFIX=home/.wine -- /d

# The hive is only read: the prefix, made read-only, is left exactly as it was.
chmod -R a-w "$listing"
before=$(cd "$listing" && ls -la --time-style=full-iso . && sha256sum system.reg)
check_listing "read-only prefix" 0 "$listed" WINEPREFIX="$listing" -- /d
after=$(cd "$listing" && ls -la --time-style=full-iso . && sha256sum system.reg)
check_cmd "prefix unchanged by the listing" test "$before" == "$after"

if [[ ${ORV_E2E_WINE:-1} != 0 ]] && command -v wine >/dev/null && command -v wineboot >/dev/null
then
    # A prefix of Wine's own making, in a sandbox of its own, filled through Wine's registry
    # tool.
    wine_sandbox_start --fresh || exit 1
    real=$WINEPREFIX
    reg() { timeout -k 10 300 wine reg add "$@" /f >/dev/null 2>&1; }
    reg 'HKLM\System\CurrentControlSet\Control\NetworkProvider\Order' /v ProviderOrder \
        /t REG_SZ /d 'Real,None'
    reg 'HKLM\System\CurrentControlSet\Services\Real\NetworkProvider' /v Name /t REG_SZ \
        /d 'Réal "provider"'
    reg 'HKLM\System\CurrentControlSet\Services\Real\NetworkProvider' /v ProviderPath \
        /t REG_EXPAND_SZ /d '%SystemRoot%\system32\real.dll'
    wine_stop
    check_listing "a prefix Wine made" 0 "$heading"$'\n\n''  Name: Réal "provider"'$'\n'\
'  ProviderPath: %SystemRoot%\system32\real.dll'$'\n\n' WINEPREFIX="$real" -- /d
fi

assert_finish
