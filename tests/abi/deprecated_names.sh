#!/usr/bin/env bash
# A program built before 1.1 calls the project's helpers by their global names: it still builds,
# with a deprecation warning that names the new one; the names in namespace orvcore build cleanly.
#   deprecated_names.sh CXX INCLUDE_DIR
set -uo pipefail
cxx=$1 include=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvcore-names.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/old.cpp" <<'EOF'
#include <orvcore/ascii.h>
#include <orvcore/secret.h>
int main() {
    char text[] = "a";
    upperAsciiInPlace(text);
    wipeSecret(text, 1);
    return upperAscii('a') == 'A' && lowerAscii('A') == 'a' && equalsIgnoringAsciiCase("a", "A") ? 0 : 1;
}
EOF
sed -e 's/upperAsciiInPlace(/orvcore::upperAsciiInPlace(/; s/wipeSecret(/orvcore::wipeSecret(/' \
    -e 's/upperAscii(\x27/orvcore::upperAscii(\x27/; s/lowerAscii(/orvcore::lowerAscii(/' \
    -e 's/equalsIgnoringAsciiCase(/orvcore::equalsIgnoringAsciiCase(/' "$work/old.cpp" >"$work/new.cpp"
failed=0
"$cxx" -std=c++17 -I"$include" -Wall -o "$work/old" "$work/old.cpp" 2>"$work/old.log" || {
    echo "FAIL: the global names no longer build:"; cat "$work/old.log"; failed=1; }
for name in upperAscii lowerAscii upperAsciiInPlace equalsIgnoringAsciiCase wipeSecret; do
    grep -q "use orvcore::$name" "$work/old.log" || {
        echo "FAIL: no deprecation warning for $name"; failed=1; }
done
"$cxx" -std=c++17 -I"$include" -Wall -Werror -o "$work/new" "$work/new.cpp" 2>"$work/new.log" || {
    echo "FAIL: the names in namespace orvcore do not build cleanly:"; cat "$work/new.log"; failed=1; }
[ "$failed" -eq 0 ] && echo "the global names build with their warnings, the namespaced ones cleanly"
exit "$failed"
