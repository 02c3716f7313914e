#!/usr/bin/env bash
# The usage text, exactly, and what it costs to start: showing it loads neither libsecret nor GLib.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
# A missing tool fails the test: its checks would see nothing, and pass.
need_tools binutils readelf || exit 1
read_exact usage "$here/expected/usage.txt"

for form in none "?" "/?"; do
    case_name "usage text for ${form}"
    if [[ $form == none ]]; then orv; else orv "$form"; fi
    check "exit code" 0 "$RUN_RC"
    check "standard output" "$usage" "$RUN_OUT"
    check "standard error" "" "$RUN_ERR"
done

# Help options of other commands are system names here; the refusal must lead to the usage text.
for form in --help -h help /h; do
    case_name "orvlogon $form"
    orv "$form"
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check "standard error" "$MSG_1442"$'\n' "$RUN_ERR"
    check_contains "the way to the usage text" "orvlogon /?" "$RUN_ERR"
done

# Both messages of a missing value lead to the usage text, as the refusal of a help option does.
for row in "1442|sys1 /u" "1443|sys1 /p" "1443|sys1 /u user1"; do
    case_name "message ${row%%|*} for orvlogon ${row#*|}"
    read -r -a args <<<"${row#*|}"
    orv "${args[@]}"
    check "exit code" 20 "$RUN_RC"
    message=MSG_${row%%|*}
    check "standard error" "${!message}"$'\n' "$RUN_ERR"
    check_contains "the way to the usage text" "orvlogon /?" "$RUN_ERR"
done

# Every line of the usage text, as the catalogue gives it, fits a console of 80 columns with the
# cursor's own column to spare. The texts are ASCII, so a byte is a column.
case_name "no usage line is wider than 79 columns"
orv /?
check "wide lines" "" "$(awk 'length($0) > 79 { printf "line %d has %d columns\n", NR, length($0) }' <<<"$RUN_OUT")"
check "characters other than printable ASCII" "" "$(LC_ALL=C grep -n '[^ -~]' <<<"$RUN_OUT")"

case_name "the usage text and the provider listing load no vault library"
libraries() { LD_DEBUG=libs "$ORVLOGON" "$@" 2>&1 >/dev/null | grep -o 'calling init: .*'; }
vault_libraries='lib(secret-1|glib-2\.0|gobject-2\.0|gio-2\.0)\.so'
for form in none "/?" "/d"; do
    if [[ $form == none ]]; then loaded=$(libraries); else loaded=$(libraries "$form"); fi
    check "vault libraries loaded by $form" "" "$(grep -E "$vault_libraries" <<<"$loaded")"
done
# The same run without the filter must see the core library, or the filter proves nothing.
check_contains "the core library is seen" "liborvcore.so" "$(libraries /?)"
# The core library the command loads, in the build tree or an installed one.
source "$here/installed_lib.sh"
core=$INSTALLED_CORE
check "libraries the core library needs" "" \
    "$(readelf -d "$core" | grep NEEDED | grep -E 'secret|glib|gobject|gio')"

e2e_finish
