# The vault contract's adapter for the Credential Manager of Windows, under Wine in a private
# prefix (tests/sandbox/wine.sh; the run's shared one when ORV_WINE_SANDBOX names it), looked into
# with credcheck (CredReadA, calls the command's vault does not share). Needs ORV_WIN_BUILD, the
# Windows build folder, which holds orvlogon.exe, its DLLs and logonread.exe.
# shellcheck source=../wine_lib.sh
. "$e2e_dir/wine_lib.sh"
: "${ORV_WIN_BUILD:?ORV_WIN_BUILD must name the Windows build folder}"

WC_TARGET='Orvane/Security/'

adapter_start() {
    wine_sandbox_start || return 1
    orv_install_windows_folder "$ORV_WIN_BUILD"
    cp "$ORV_WIN_BUILD/logonread.exe" "$ORV_INSTALLED/" || return 1
    orv_build_credcheck
}
# The sandbox goes when the script ends (or stays for the run that made it).
adapter_stop() { :; }

# From a folder of its own, so that the catalogue cannot come from the current directory.
adapter_run() { (cd "$WINEPREFIX/drive_c" && wine "$ORV_INSTALLED/orvlogon.exe" "$@"); }
adapter_read() {
    (cd "$WINEPREFIX/drive_c" && wine "$ORV_INSTALLED/logonread.exe" --hex "$1") | tr -d '\r'
}

# credcheck get prints user=, blob= and persist= lines; one credential per target.
wc_get() { credcheck get "$1" | awk -F= '$1 == "user" { u = $2 } $1 == "blob" { b = $2 }
    END { if (NR) printf "%s\t%s\n", u, b }'; }
adapter_entries() { wc_get "$WC_TARGET$1"; }

adapter_put() { credcheck put "$WC_TARGET$1" "$2" "$3" >/dev/null; }

# Another program's credential, twice: under a target of its own, and under one that only starts
# like the command's. Its secret is what both hold, or says which one changed.
adapter_put_foreign() {
    credcheck put "Other/App/$1" someone "$2" >/dev/null
    credcheck put "Orvane/SecurityExtra/$1" someone "$2" >/dev/null
}
adapter_foreign() {
    local own extra
    own=$(wc_get "Other/App/$1" | cut -f2)
    extra=$(wc_get "Orvane/SecurityExtra/$1" | cut -f2)
    if [[ "$own" == "$extra" ]]; then unhex "$own"; else printf '(Other/App/%s changed)' "$1"; fi
}

# Each credential of the command's is kept for the machine, and a system has one (no other
# target that differs only in case).
adapter_check_entries() {
    local persist others
    persist=$(credcheck get "$WC_TARGET$1" | sed -n 's/^persist=//p')
    [[ -n "$persist" ]] && check "how $1's credential is kept" 2 "$persist"
    others=$(credcheck names "$WC_TARGET*" | grep -ixF -- "$WC_TARGET$1" | grep -vxF -- "$WC_TARGET$1")
    check "other credentials of $1" "" "$others"
}

# Wine keeps each credential under a registry key named "Generic: " and the target, and takes a
# key name of at most 256 characters: it refuses a system name of 235 bytes, which the command
# accepts.
adapter_refuse_start() { :; }
adapter_refused_system() { printf 'r%.0s' $(seq 235); printf '\n'; }

adapter_cannot() {
    printf 'high_bytes\tbytes above 127 reach a Windows program through its code page, as wine_arguments.sh tests\n'
    [[ "${ORV_WINE_LOAD:-0}" == 1 ]] ||
        printf 'overlap_clear_all\t%s\n' "Wine's CredEnumerate sizes its result in one pass over the credentials and fills it in a second, so that a credential written in between is copied past the end of the block and a clear all racing sets crashes or hangs now and then (Windows lists its credentials in one step); ORV_WINE_LOAD=1 runs it"
    printf 'fault refused-but-written\t%s\n' \
        'CredWriteA writes a credential whole or not at all; the refused name can hold none'
}

# Wine's Credential Manager is its registry, which does not fail under load: 100 sets of one
# system at once (ORV_WINE_OVERLAP_ROUNDS rounds, default 3), 64 runs each on a system of its own.
adapter_race_size() {
    case $1 in
        overlap) printf '100 %s\n' "${ORV_WINE_OVERLAP_ROUNDS:-3}" ;;
        concurrency) printf '64 1\n' ;;
        *) printf '16 2\n' ;;
    esac
}

# Wine's CredWrite and CredEnumerate fail with "Key deleted" (1018) when a clear removes a
# credential under them: a run that races a clear may fail, with its message.
adapter_racing_may_fail() { return 0; }

# A run that ended as the command never ends (its exit codes are 0 and 20): exit 1 with no output
# at all, as when a Wine client loses its server under a hundred programs at once, or Wine's
# loader failing its own check at exit. About one run in 4,000 here.
adapter_lost_run() {
    { [[ $1 == 1 && ! -s $2 && ! -s $3 ]]; } || grep -q '^Inconsistency detected by ld.so' "$3"
}
