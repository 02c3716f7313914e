#!/usr/bin/env bash
# The languages of the catalogue, as its source declares them: mc2cat builds one catalogue per
# LanguageNames line, checks each language's texts against that language's own code page, and
# refuses a source with holes or with characters one of the builds could not show. A language the
# source gains shows in its locale with nothing else changed.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"

mc2cat=${ORV_BUILD_DIR:?}/core/mc2cat
fixture=$here/../fixtures/catalogue/languages.mc
work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-languages.XXXXXX")
on_exit 'rm -rf "$work"'

# --- The builder ----------------------------------------------------------------------------

case_name "mc2cat: the languages of the sample, each with its code"
check "languages" $'English en 1252\nGerman de 1252\nPolish pl 1250\nRussian ru 1251' \
    "$("$mc2cat" --languages "$fixture" 2>&1)"

case_name "mc2cat: one catalogue for each language, and their list"
mkdir "$work/out"
"$mc2cat" --catalogues "$fixture" "$work/out" 2>&1
check "exit code" 0 "$?"
check "list" $'languages.cat\nlanguages.de.cat\nlanguages.pl.cat\nlanguages.ru.cat' \
    "$(cat "$work/out/languages.catalogues")"
check "files" $'languages.cat\nlanguages.catalogues\nlanguages.de.cat\nlanguages.pl.cat\nlanguages.ru.cat' \
    "$(ls "$work/out")"
# text FILE: the texts of the catalogue FILE, and the bytes of its numbers and lengths.
text() { tr -d '\0' <"$1"; }
check_contains "English" 'Clear the logon of "%1".' "$(text "$work/out/languages.cat")"
check_contains "German, with the euro sign of code page 1252" 'Die Anmeldung von "%1" löschen: 5 €.' \
    "$(text "$work/out/languages.de.cat")"
check_contains "Polish, in UTF-8" 'Wyczyść logowanie "%1": zażółć gęślą jaźń.' \
    "$(text "$work/out/languages.pl.cat")"
check_contains "Russian, in UTF-8" 'Очистить вход "%1".' "$(text "$work/out/languages.ru.cat")"
check_contains "a text of two lines" $'Jeden wiersz\ni następny.' "$(text "$work/out/languages.pl.cat")"

case_name "mc2cat: a language taken out of the source takes its catalogue with it"
mkdir "$work/without"
awk '/^LanguageNames=\(Russian/ { next } /^Language=Russian/ { skip = 1 }
     skip { if ($0 == ".") skip = 0; next } { print }' "$fixture" >"$work/without/languages.mc"
"$mc2cat" --catalogues "$work/without/languages.mc" "$work/out" 2>&1
check "exit code" 0 "$?"
check "files" $'languages.cat\nlanguages.catalogues\nlanguages.de.cat\nlanguages.pl.cat' \
    "$(ls "$work/out")"

case_name "mc2cat: the numbers of the messages"
"$mc2cat" --header "$fixture" "$work/numbers.h" 2>&1
check "exit code" 0 "$?"
check "definitions" $'#define SAMPLE_CLEAR 1\n#define SAMPLE_TWO_LINES 2' "$(grep '^#define' "$work/numbers.h")"

# refused WHAT REASON SOURCE: mc2cat refuses the source, giving REASON.
refused() {
    case_name "mc2cat: $1"
    printf '%s\n' "$3" >"$work/test.mc"
    "$mc2cat" "$work/test.mc" "$work/out.cat" >/dev/null 2>"$work/err"
    check "exit code" 1 "$?"
    check_contains "reason" "$2" "$(cat "$work/err")"
}
header=$'LanguageNames=(English=0x409:MSG00409)\nLanguageNames=(German=0x407:MSG00407)\n'
one() { printf 'MessageId=%s\nLanguage=English\n%s\n.\nLanguage=German\n%s\n.\n' "$@"; }
refused "German lacks a message" "German lacks message 2" \
    "$header$(one 1 'One' 'Eins')"$'\nMessageId=2\nLanguage=English\nTwo\n.'
refused "English lacks a message" "English lacks message 2" \
    "$header$(one 1 'One' 'Eins')"$'\nMessageId=2\nLanguage=German\nZwei\n.'
refused "an umlaut in English" "only printable ASCII and tabs" "$header$(one 1 'Löschen' 'Löschen')"
refused "a language not declared" "language not in LanguageNames: French" \
    "$header"$'MessageId=1\nLanguage=French\nUn\n.'
refused "a letter outside code page 1252 in German" "U+0142 is not in code page 1252" \
    "$header$(one 1 'Clear' 'Złoty')"
refused "a C1 control in German" "U+0085 is not in code page 1252" \
    "$header$(one 1 'Clear' $'L\xc2\x85schen')"
refused "a text that is not UTF-8" "must be UTF-8" "$header$(one 1 'Clear' $'L\xf6schen')"
refused "\"%%\", which FormatMessage reads as an escape" "may only start an insert" \
    "$header$(one 1 'Clear' '100 %%')"
# The sample with one text changed: LINE of the sample replaced by TEXT.
sample_with() { sed "s|^$1\$|$2|" "$fixture"; }
refused "a Cyrillic letter in Polish (code page 1250, from its entry)" \
    "U+0436 is not in code page 1250" "$(sample_with 'i następny.' 'i ż, ж.')"
refused "a Polish letter in Russian (code page 1251, from its language ID)" \
    "U+0142 is not in code page 1251" "$(sample_with 'и ещё одна.' 'и ł.')"
refused "the code page of an entry wins over its language ID's" \
    "U+015B is not in code page 1252" \
    "$(sample_with 'LanguageNames=(Polish=0x415:MSG00415:1250)' 'LanguageNames=(Polish=0x415:MSG00415:1252)')"
refused "a language ID without a known code" "is not one whose ISO 639 code mc2cat knows" \
    "$(sample_with 'LanguageNames=(Russian=0x419:MSG00419)' 'LanguageNames=(Chinese=0x404:MSG00404)')"
refused "two languages of one code, one catalogue file" "share the language code de" \
    "$(sample_with 'LanguageNames=(Russian=0x419:MSG00419)' 'LanguageNames=(Austrian=0xC07:MSG00C07)')"
refused "a language entry without its file" "LanguageNames needs" \
    "$(sample_with 'LanguageNames=(Russian=0x419:MSG00419)' 'LanguageNames=(Russian=0x419)')"

# --- A language added to the command's own source -------------------------------------------

# The command's catalogue source with Polish added, and nothing else of the build told.
polish_mark='Zażółć gęślą jaźń: '
mc_with_language '(Polish=0x415:MSG00415)' "$polish_mark" >"$work/orvcomsg.mc"
mkdir "$work/app"
cp "$ORVLOGON" "$ORV_BUILD_DIR"/liborvcore.so* "$work/app/"
case_name "the command's source with Polish added builds"
"$mc2cat" --catalogues "$work/orvcomsg.mc" "$work/app" 2>&1
check "exit code" 0 "$?"
check_contains "the Polish catalogue listed" $'\norvcomsg.pl.cat' "$(cat "$work/app/orvcomsg.catalogues")"
check_cmd "the Polish catalogue written" test -s "$work/app/orvcomsg.pl.cat"

export LOCPATH=$work/locales
build_locales "$LOCPATH" pl_PL.UTF-8:pl_PL:UTF-8 pl_PL.ISO-8859-2:pl_PL:ISO-8859-2 \
    pl_PL.ISO-8859-1:pl_PL:ISO-8859-1 || { echo "FAIL the locales"; exit 1; }
polish_87=$polish_mark$(MSG_87 /q)
# what | environment | expected standard error
cases=(
    "a Polish locale, UTF-8|LC_ALL=pl_PL.UTF-8|$polish_87"
    "LANGUAGE=pl|LC_ALL= LANGUAGE=pl LANG=pl_PL.UTF-8|$polish_87"
    "a Polish locale, ISO-8859-2: converted|LC_ALL=pl_PL.ISO-8859-2|$(iconv -f UTF-8 -t ISO-8859-2 <<<"$polish_87")"
    "a character set without the Polish letters: English|LC_ALL=pl_PL.ISO-8859-1|$(MSG_87 /q)"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what environment expected <<<"$row"
    case_name "$what"
    read -r -a assignments <<<"$environment"
    out=$(env "${assignments[@]}" LD_LIBRARY_PATH="$work/app" "$work/app/orvlogon" sys1 /q 2>&1)
    check "exit code" 20 "$?"
    check "message 87" "$expected" "$out"
done

e2e_finish
