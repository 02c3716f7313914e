#!/usr/bin/env bash
# Secret hygiene: no password the tests give the command is left in the clear, as bytes or as
# UTF-16, in any file of a test HOME, keyring folder, password store, GnuPG home or Wine prefix,
# nor in the build folder (ctest's log of every test's output included). Every password the end-to-end tests use begins
# with the marker below, so that one scan finds them all without a list.
#
#   ORVLOGON=build/orvlogon hygiene.sh BUILD_DIR [WINDOWS_BUILD_DIR]
#
# WINDOWS_BUILD_DIR (or ORV_WINDOWS_BUILD) is a folder holding orvlogon.exe; without it the Wine
# prefix is not checked.
#
# It runs last (ctest: the cleanup of fixture orv_secrets, which every end-to-end test requires).
# It checks a keyring, and a password store kept in git with its GnuPG home, at rest itself, since
# the other tests remove their sandboxes when they end, and a Wine prefix the same way when a
# Windows build is given and Wine is there.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"
# shellcheck source=../sandbox/wine.sh
. "$here/../sandbox/wine.sh"
# shellcheck source=../sandbox/gnupg.sh
. "$here/../sandbox/gnupg.sh"

tmp_root=${TMPDIR:-/tmp}
build_dir=${1:?usage: hygiene.sh BUILD_DIR [WINDOWS_BUILD_DIR]}
windows_dir=${2:-${ORV_WINDOWS_BUILD:-}}
# Split, so that this script and its command line never hold the marker whole.
marker="Pw-""Hyg-"

# Files under the given paths that hold the marker, as bytes or as UTF-16LE, one per line.
files_with_marker() {
    local utf16 c
    utf16=""
    for ((c = 0; c < ${#marker}; c++)); do utf16+="${marker:c:1}\\x00"; done
    {
        grep -rlaF -e "$marker" -- "$@" 2>/dev/null
        grep -rlaP -e "$utf16" -- "$@" 2>/dev/null
    } | sort -u
}

case_name "the scan finds the marker in both encodings"
control=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-hygiene.XXXXXX")
on_exit "rm -rf '$control'"
printf 'x%sControl1y' "$marker" >"$control/bytes"
printf 'x%sControl2y' "$marker" | iconv -f UTF-8 -t UTF-16LE >"$control/utf16"
printf 'nothing here' >"$control/clean"
check "files found" "$control/bytes
$control/utf16" "$(files_with_marker "$control")"

case_name "keyring at rest"
sandbox_start
password="${marker}AtRest-$$"
orv HYGIENE1 /u user1 /p "$password"
check "setting exit code" 0 "$RUN_RC"
orv HYGIENE2 /u user2 /p "${password}-2"
orv HYGIENE2 /u user2 /p "${password}-3"
orv HYGIENE1 /c
check "clearing exit code" 0 "$RUN_RC"
check "what the vault holds" "system=HYGIENE2 user=USER2 label=Orvane default logon for HYGIENE2" \
    "$(vault_items)"
keyrings=$(find "$SANDBOX_ROOT" -name '*.keyring' -size +0 | wc -l)
check "a keyring file was written" 1 "$((keyrings > 0))"
check "files holding a password" "" "$(files_with_marker "$SANDBOX_ROOT")"
sandbox_stop

case_name "password store and GnuPG home at rest"
gpg_sandbox_start
command pass git init >/dev/null 2>&1
orv HYGIENE4 /u user4 /p "${password}-4"
check "setting exit code" 0 "$RUN_RC"
orv HYGIENE4 /u user5 /p "${password}-5"
orv HYGIENE6 /u user6 /p "${password}-6"
orv HYGIENE6 /c
check "clearing exit code" 0 "$RUN_RC"
check "what the store holds" "orvane/HYGIENE4/USER5" "$(store_entries)"
check "files holding a password" "" "$(files_with_marker "$STORE" "$GNUPGHOME")"
gpg_sandbox_stop

if [[ -n "$windows_dir" ]] && ! need_tools "wine, wine64" wine; then
    fail "the Wine prefix cannot be scanned without Wine"
elif [[ -n "$windows_dir" ]]; then
    case_name "Wine prefix at rest"
    # A fresh sandbox: its HOME, caches and temporary files are scanned with the prefix.
    wine_sandbox_start --fresh || exit 1
    timeout -k 10 300 wine "$windows_dir/orvlogon.exe" HYGIENE3 /u user3 /p "${marker}Wine-$$" \
        >/dev/null 2>&1
    check "setting exit code under Wine" 0 "$?"
    wine_stop
    check "the logon was written to the prefix" 1 "$(grep -q 'HYGIENE3' "$WINEPREFIX/user.reg" && echo 1)"
    check "files holding a password" "" "$(files_with_marker "$WINE_SANDBOX")"
    export TMPDIR=$tmp_root
    unset WINEPREFIX
fi

case_name "build folder"
check "files holding a password" "" "$(files_with_marker "$build_dir")"
if [[ -n "$windows_dir" ]]; then
    check "files of the Windows build holding a password" "" "$(files_with_marker "$windows_dir")"
fi

case_name "sandboxes other tests left behind"
leftovers=()
for dir in "$tmp_root"/orvlogon-sandbox.* "$tmp_root"/orvlogon-runs.*; do
    [[ -d "$dir" && "$dir" != "$E2E_RUNS" ]] && leftovers+=("$dir")
done
if ((${#leftovers[@]})); then
    check "files holding a password" "" "$(files_with_marker "${leftovers[@]}")"
fi

e2e_finish
