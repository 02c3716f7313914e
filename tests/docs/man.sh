#!/usr/bin/env bash
# The man page: mandoc finds nothing to warn about, ENVIRONMENT names every variable that the
# command or its library reads, and FILES names every catalogue that the build makes: the English
# one by its name, the others by their pattern orvcomsg.LANG.cat.
#   man.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
top=${1:?name the source folder} build=${2:?name the build folder}
page=$top/docs/orvlogon.1
failed=0
command -v mandoc >/dev/null || { echo "FAIL mandoc is needed (Debian package mandoc)"; exit 1; }
lint=$(mandoc -Tlint -W warning "$page" 2>&1)
[ -z "$lint" ] || { echo "FAIL mandoc -Tlint:"; echo "$lint"; failed=1; }

# section NAME: the lines of the section NAME, as roff source
section() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$page" | sed '$d'; }
# The names a prompt looks at are in a list of their own; every other one is a getenv's.
variables=$(cd "$top" && { grep -rhoE 'getenv\("[A-Z_]+"\)' app core messages providers |
                               sed 's/getenv("//; s/")//'
                           grep -rhoE '\{"DISPLAY", "WAYLAND_DISPLAY"\}' core | grep -oE '[A-Z_]+'
                         } | LC_ALL=C sort -u)
[ "$(wc -l <<<"$variables")" -ge 10 ] || { echo "FAIL found only: $variables"; failed=1; }
environment=$(section ENVIRONMENT)
for variable in $variables; do
    grep -qE "^\.B[R]? .*\b$variable\b" <<<"$environment" ||
        { echo "FAIL ENVIRONMENT does not name $variable"; failed=1; }
done

files=$(section FILES)
catalogues=$(cd "$build" && ls -- *.cat 2>/dev/null)
[ -n "$catalogues" ] || { echo "FAIL no catalogue in $build"; failed=1; }
for catalogue in $catalogues; do
    case $catalogue in
        orvcomsg.cat) named='\.I /usr/share/orvane/orvcomsg\.cat' ;;
        orvcomsg.*.cat) named='\.IR /usr/share/orvane/orvcomsg\. LANG \.cat' ;;
        *) echo "FAIL $catalogue is no catalogue's name"; failed=1; continue ;;
    esac
    grep -qx "$named" <<<"$files" ||
        { echo "FAIL FILES does not name /usr/share/orvane/$catalogue"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "the man page lints clean and names $(wc -w <<<"$variables") variables" \
    "and $(wc -w <<<"$catalogues") catalogues"
exit "$failed"
