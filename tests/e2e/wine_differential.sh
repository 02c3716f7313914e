#!/usr/bin/env bash
# Differential test of the provider listing: Wine's own registry code is the oracle for the Linux
# build's hive reader. For each registry below, written with `wine reg add` into a private
# prefix, orvlogon.exe /d under Wine and the Linux build's orvlogon /d reading that prefix's
# system.reg must give the same exit code and the same output (after CR LF -> LF), both to a file
# and, for the Windows build, on a terminal (which Wine makes a console of).
#
#   tests/e2e/wine_differential.sh BUILD_WIN LINUX_ORVLOGON
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
usage="wine_differential.sh BUILD_WIN LINUX_ORVLOGON"
[ -n "${2:-}" ] || { echo "usage: $usage" >&2; exit 2; }
wine_test_start diff "$usage" "$@"

# Text beyond ASCII reaches `wine reg add` as UTF-8 arguments, whatever the caller's locale. The
# Windows build shows such text in its ANSI code page, the Linux build in UTF-8: its output is
# compared after conversion from that code page.
export LC_ALL=C.UTF-8
acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
    tr -d '\r' | awk '$1 == "ACP" { print $3 }')
acp=${acp:-1252}

control='HKLM\System\CurrentControlSet\Control\NetworkProvider'
order="$control\\Order"
services='HKLM\System\CurrentControlSet\Services'
# Every service key a scenario writes, removed before the next one.
written_services=()

add() { wine reg add "$@" /f >/dev/null || echo "reg add $* failed" >&2; }
provider() {  # provider SERVICE VALUE TYPE DATA
    add "$services\\$1\\NetworkProvider" /v "$2" /t "$3" /d "$4"
    written_services+=("$1")
}

# Keys a scenario imported with regedit, as .reg lines that remove them.
reset_imported=()
services_root='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services'

reset_registry() {
    wine reg delete "$control" /f >/dev/null 2>&1
    [ ${#reset_imported[@]} -eq 0 ] || import_reg "${reset_imported[@]}"
    reset_imported=()
    local s
    for s in "${written_services[@]}"; do wine reg delete "$services\\$s" /f >/dev/null 2>&1; done
    written_services=()
}

chars() { printf "$1%.0s" $(seq "$2"); }  # chars C N: C repeated N times

scenario_no_order_key() { :; }

scenario_order_key_without_values() { add "$order"; }

scenario_lists_and_values() {
    # Two lists, the second longer; empty items; a blank that belongs to a name; a duplicate.
    add "$order" /v ProviderOrder /t REG_SZ /d 'Alpha,,Beta, Gamma,NoSuchService,Alpha'
    add "$order" /v SecondList /t REG_SZ /d 'Delta,Quoted,Kinds,Lengths,Empty,'
    provider Alpha Name REG_SZ 'Alpha Network'
    provider Alpha ProviderPath REG_EXPAND_SZ '%SystemRoot%\System32\alpha.dll'
    provider Alpha Class REG_DWORD 2
    provider Beta NAME REG_SZ ''
    provider Beta providerpath REG_SZ 'C:\beta.dll'
    provider ' Gamma' Name REG_SZ 'Gamma with a blank'
    provider Delta Name REG_SZ 'Delta = "delta"; [d]'
    provider Quoted ProviderPath REG_SZ 'C:\Program Files\"quoted"\q\\.dll'
    # Data that is not text: shown up to its first NUL byte as the registry returns it.
    provider Kinds Name REG_DWORD 0x00004241
    provider Kinds ProviderPath REG_MULTI_SZ 'first\0second'
    # 255 characters and the NUL fit the 256-byte buffer; 256 do not and are left out.
    provider Lengths Name REG_SZ "$(chars n 255)"
    provider Lengths ProviderPath REG_SZ "$(chars p 256)"
    add "$services\\Empty\\NetworkProvider"
    written_services+=(Empty)
}

scenario_order_value_names() {
    # A value name of 64 characters does not fit the name buffer: that list is not read.
    add "$order" /v "$(chars o 63)" /t REG_SZ /d 'Alpha'
    add "$order" /v "$(chars o 64)" /t REG_SZ /d 'Beta'
    add "$order" /v Binary /t REG_BINARY /d 42657461002c416c706861
    provider Alpha Name REG_SZ 'Alpha'
    provider Beta Name REG_SZ 'Beta'
}

scenario_text_beyond_ascii() {
    # The limits count characters (UTF-16 units), which UTF-8 takes two bytes for here: a value name
    # of 32 "é" and one of 63 fit, one of 64 does not; a service name of 63 opens, one of 64 is
    # passed over; a Name of 255 fits the data with its NUL, and its line is cut at 255.
    local e=é
    add "$order" /v "$(chars $e 32)" /t REG_SZ /d "$(chars $e 63),$(chars $e 64),Accents"
    add "$order" /v "$(chars $e 63)" /t REG_SZ /d 'Symbols'
    add "$order" /v "$(chars $e 64)" /t REG_SZ /d 'Accents'
    provider "$(chars $e 63)" Name REG_SZ "$(chars $e 130)"
    provider "$(chars $e 63)" ProviderPath REG_SZ "x$(chars $e 130)"
    provider "$(chars $e 64)" Name REG_SZ 'a service name of 64 characters'
    provider Accents Name REG_SZ "$(chars $e 255)"
    provider Accents ProviderPath REG_SZ "$(chars $e 256)"
    provider Accents "$(chars $e 64)" REG_SZ 'a value name of 64 characters'
    # The code page's letters beyond Latin-1, which take three bytes of UTF-8.
    provider Symbols Name REG_SZ "€ Œ ’ … $(chars € 120)"
    provider Symbols ProviderPath REG_EXPAND_SZ "%SystemRoot%\\$(chars ü 100).dll"
}

# import_reg LINE...: writes the lines (UTF-8) as a .reg file in UTF-16 and imports it with
# regedit, so that every character reaches the registry as it is, whatever a command line does
# to it on the way.
import_reg() {
    local file=$WINEPREFIX/drive_c/orvlogon-import.reg
    { printf '\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n'; printf '%s\r\n' "$@"; } |
        iconv -f UTF-8 -t UTF-16LE >"$file"
    wine regedit /s 'C:\orvlogon-import.reg' >/dev/null 2>&1 || echo "regedit could not import $*" >&2
    rm -f "$file"
}

# imported_providers [--path] NAME:LABEL...: for each, the key Services\NAME with a
# NetworkProvider whose Name is LABEL (with --path also a ProviderPath C:\NAME.dll), imported with
# import_reg; the reset removes the keys again.
imported_providers() {
    local name key with_path=""
    [ "$1" = --path ] && with_path=1 && shift
    for name; do
        key="$services_root\\${name%%:*}"
        reset_imported+=("[-$key]")
        import_reg "[$key\\NetworkProvider]" "\"Name\"=\"${name#*:}\"" \
            ${with_path:+"\"ProviderPath\"=\"C:\\\\${name%%:*}.dll\""}
    done
}

scenario_letter_case_beyond_ascii() {
    # The registry folds a key name's letters beyond ASCII one UTF-16 unit at a time through its
    # own table, where Unicode's rules differ: Über opens über, Ÿ opens ÿ and Œ opens œ, but the
    # ASCII I is not the dotless ı, the ASCII K and k are not the Kelvin sign, ß is not the capital
    # ẞ, and a letter beyond U+FFFF (Deseret 𐐨 against 𐐀) folds to nothing. The Order names only
    # characters of the code page, so both builds look up the same names.
    imported_providers über:'u umlaut key' ı:'dotless i key' K:'Kelvin sign key' \
        ẞ:'capital sharp s key' ÿ:'y diaeresis key' œ:'oe key' 𐐀:'Deseret capital key'
    add "$order" /v ProviderOrder /t REG_SZ /d 'Über,I,k,K,ß,Ÿ,Œ,𐐨'
}

scenario_empty_items() {
    # An empty item, and one that begins or ends with a backslash, put two backslashes in a row
    # into the key's path; Wine's registry reads them as one, so the empty item opens
    # Services\NetworkProvider and the others the key of the name without its backslash.
    add "$order" /v ProviderOrder /t REG_SZ /d ',Alpha,,\Beta,Beta\'
    add "$services\\NetworkProvider" /v Name /t REG_SZ /d 'the key of the empty name'
    add "$services\\NetworkProvider" /v ProviderPath /t REG_SZ /d 'C:\empty.dll'
    written_services+=(NetworkProvider)
    provider Alpha Name REG_SZ 'Alpha'
    provider Beta Name REG_SZ 'Beta'
}

scenario_names_beyond_the_code_page() {
    # Service names and data that the code page cannot spell: the keys open and are listed by
    # both builds; where the Windows build writes to a file, each such character is a "?", with
    # no look-alike (the micro sign for mu, s for the long s) in its place.
    imported_providers --path Ω:'Ω network' Μ:'Mu network' ſ:'long s network' Plain:'Plain, μ ſ Ω'
    import_reg "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\NetworkProvider\\Order]" \
        "\"ProviderOrder\"=\"Ω,ω,Μ,μ,ſ,Plain\""
    outside_code_page=ΩωΜμſ
}

scenario_limits_beyond_the_code_page() {
    # The limits count UTF-16 units also for what the code page cannot spell, and a character
    # beyond U+FFFF counts two: a service name of 63 "Ω" opens and one of 64 is passed over, as is
    # one of 32 "𐐀" (64 units) while 31 and an "a" (63) open; an Order value named with 63 "Ω" is
    # read, one named with 64 is not; a Name of 255 "Ω" fits the data with its NUL (its line is
    # cut at 255), a ProviderPath of 256 does not.
    local o=Ω d=𐐀 key=$services_root\\Limits
    imported_providers "$(chars $o 63):63 omegas" "$(chars $o 64):64 omegas" \
        "$(chars $d 31)a:63 units" "$(chars $d 32):64 units"
    reset_imported+=("[-$key]")
    import_reg "[$key\\NetworkProvider]" "\"Name\"=\"$(chars $o 255)\"" \
        "\"ProviderPath\"=\"$(chars $o 256)\""
    import_reg "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\NetworkProvider\\Order]" \
        "\"$(chars $o 63)\"=\"$(chars $o 63),$(chars $o 64)\"" \
        "\"Second\"=\"$(chars $d 31)a,$(chars $d 32),Limits\"" \
        "\"$(chars $o 64)\"=\"Limits\""
    outside_code_page=$o
}

scenario_data_in_bytes() {
    # Data of a type that is not text counts its bytes, not characters: 256 bytes fit, 257 do not.
    add "$order" /v ProviderOrder /t REG_SZ /d 'Binary'
    provider Binary Name REG_BINARY "$(chars 41 257)"
    provider Binary ProviderPath REG_BINARY "$(chars 42 256)"
}

scenario_control_bytes() {
    # Control bytes in a name and in data reach the console as \xNN on both builds.
    add "$order" /v ProviderOrder /t REG_SZ /d 'Controls'
    provider Controls Name REG_SZ $'tab\there, escape\e[2J, line\nend, delete\x7f, back\\slash'
}

scenarios=(
    scenario_no_order_key
    scenario_order_key_without_values
    scenario_lists_and_values
    scenario_order_value_names
    scenario_text_beyond_ascii
    scenario_letter_case_beyond_ascii
    scenario_empty_items
    scenario_names_beyond_the_code_page
    scenario_limits_beyond_the_code_page
    scenario_data_in_bytes
    scenario_control_bytes
)

for scenario in "${scenarios[@]}"; do
    reset_registry
    # The characters of the scenario that the code page lacks: "?" in the Windows build's output.
    outside_code_page=
    "$scenario"
    wine_orv_run "$work/win-out" "$work/win-err" /d
    win_code=$?
    # The Linux build reads the hive file, which the wineserver writes when it ends.
    wine_flush
    (cd "$work" && "$linux_orvlogon" /d >"$work/linux-out" 2>"$work/linux-err")
    linux_code=$?
    cat "$work/linux-out" "$work/linux-err" >"$work/linux-console"
    if [ -n "$outside_code_page" ]; then
        sed -i "s/[$outside_code_page]/?/g" "$work/linux-out" "$work/linux-err"
    fi
    name=${scenario#scenario_}
    name=${name//_/ }
    orv_unix_text "$work/win-out" | iconv -f "CP$acp" -t UTF-8 >"$work/win-out.utf8"
    orv_unix_text "$work/win-err" | iconv -f "CP$acp" -t UTF-8 >"$work/win-err.utf8"
    if [ "$win_code" = "$linux_code" ] &&
        cmp -s "$work/win-out.utf8" "$work/linux-out" &&
        cmp -s "$work/win-err.utf8" "$work/linux-err"; then
        pass "/d agrees with Wine: $name"
    else
        fail "/d agrees with Wine: $name (exit $win_code under Wine, $linux_code on Linux)"
        diff "$work/win-out.utf8" "$work/linux-out" | sed 's/^/    /'
        diff "$work/win-err.utf8" "$work/linux-err" | sed 's/^/    /'
    fi
    # On a terminal, which Wine makes a console of, the Windows build writes through the console's
    # UTF-16 and every character shows as it is, none as "?". Wine's console draws its screen on
    # the terminal: it hides and shows the cursor, clears to the end of a line in place of its
    # trailing blanks, and the terminal puts a CR before each line end.
    console_run=$(printf 'stty cols 2000; exec wine %q /d' "$ORV_INSTALLED/orvlogon.exe")
    (cd "$WINEPREFIX/drive_c" &&
        timeout -k 10 "${ORV_WINE_RUN_S:-300}" script -qec "$console_run" /dev/null </dev/null \
            >"$work/win-console-raw" 2>&1)
    console_code=$?
    sed -e 's/\x1b\[?25[lh]//g' -e 's/\x1b\[K//g' -e 's/\r//g' -e 's/ *$//' \
        "$work/win-console-raw" >"$work/win-console"
    sed -i 's/ *$//' "$work/linux-console"
    if [ "$console_code" = "$linux_code" ] && cmp -s "$work/win-console" "$work/linux-console"; then
        pass "/d on a console agrees with Wine: $name"
    else
        fail "/d on a console agrees with Wine: $name (exit $console_code under Wine, $linux_code on Linux)"
        diff "$work/win-console" "$work/linux-console" | sed 's/^/    /'
    fi
done
# The prefix is shared with the other Wine tests, which expect its registry as Wine made it.
reset_registry

assert_finish
