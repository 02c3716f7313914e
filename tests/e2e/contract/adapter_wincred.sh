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
}
