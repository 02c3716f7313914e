#!/usr/bin/env bash
# What the Windows build ships: `cmake --install` lays out the tree for the suite's programmers,
# `cpack` makes the ZIP for users, and each holds exactly its files; every file carries its version
# resource with LegalCopyright, and orvlogon.exe its manifest (no elevation, the supported Windows).
#
#   tests/e2e/wine_shipped.sh BUILD_WIN OUT_DIR
# Leaves the tree in OUT_DIR/tree and the unpacked ZIP in OUT_DIR/zip, for the tests that run them.
# Ends with one line "N passed, N failed".
set -u
build=$(cd "${1:?usage: wine_shipped.sh BUILD_WIN OUT_DIR}" && pwd)
out=$(realpath -m "${2:?usage: wine_shipped.sh BUILD_WIN OUT_DIR}")
rm -rf "$out" && mkdir -p "$out"
# shellcheck source=assert_lib.sh
. "$(dirname "$0")/assert_lib.sh"
files_in() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")

cmake --install "$build" --prefix "$out/tree" >"$out/install.log" 2>&1
check "cmake --install" 0 "$?"
check "the install tree" "bin/orvcomsg.dll bin/orvcore.dll bin/orvlogon.exe include/orvcore/ascii.h include/orvcore/component_context.h include/orvcore/core_string.h include/orvcore/default_logon_store.h include/orvcore/export.h include/orvcore/product_message.h include/orvcore/secret.h include/orvcore/signals.h include/orvcore/store_result.h include/orvcore/version.h lib/cmake/orvcore/orvcoreConfig.cmake lib/cmake/orvcore/orvcoreConfigVersion.cmake lib/cmake/orvcore/orvcoreTargets-release.cmake lib/cmake/orvcore/orvcoreTargets.cmake lib/liborvcore.dll.a " \
    "$(files_in "$out/tree")"

zip=orvlogon-$version-win64
(cd "$build" && cpack -B "$out/cpack" >"$out/cpack.log" 2>&1)
check "cpack makes $zip.zip" yes "$([ -f "$out/cpack/$zip.zip" ] && echo yes)"
mkdir -p "$out/zip"
unzip -q "$out/cpack/$zip.zip" -d "$out/zip" 2>/dev/null
check "the ZIP: one folder, the three files, LICENSE.txt and README.txt" \
    "$zip/LICENSE.txt $zip/README.txt $zip/orvcomsg.dll $zip/orvcore.dll $zip/orvlogon.exe " \
    "$(files_in "$out/zip")"
check "LICENSE.txt is the Apache License 2.0" yes \
    "$(tr -d '\r' <"$out/zip/$zip/LICENSE.txt" | cmp -s - /usr/share/common-licenses/Apache-2.0 &&
       echo yes)"
# Windows users open them in Notepad: every line ends in CR LF.
for f in LICENSE.txt README.txt; do
    check "$f: lines without CR LF" 0 "$(grep -vc $'\r$' "$out/zip/$zip/$f")"
done
readme=$(tr -d '\r' <"$out/zip/$zip/README.txt")
for says in "orvlogon /c" "SHA256SUMS" "Get-FileHash" "Uninstalling"; do
    check_contains "README.txt says" "$says" "$readme"
done
# Every language of the message source, by the name its LanguageNames line gives it.
for language in $(sed -n 's/^LanguageNames=[[:space:]]*([[:space:]]*\([A-Za-z_]*\)=.*/\1/p' \
                      "$(dirname "$0")/../../core/orvcomsg.mc"); do
    check_contains "README.txt names the language" "$language" "$readme"
done
for f in orvlogon.exe orvcore.dll orvcomsg.dll; do
    check "$f is the built one" yes "$(cmp -s "$out/zip/$zip/$f" "$build/$f" && echo yes)"
    # Version resources hold UTF-16 text.
    check "$f: LegalCopyright" "LegalCopyright" "$(strings -el "$out/zip/$zip/$f" | grep -x -m1 LegalCopyright)"
done
manifest=$(strings "$out/zip/$zip/orvlogon.exe" | sed -n '/<assembly/,/<\/assembly>/p')
check "orvlogon.exe runs as its invoker" 1 \
    "$(grep -c 'requestedExecutionLevel level="asInvoker" uiAccess="false"' <<<"$manifest")"
check "orvlogon.exe names Windows 10 and 11" 1 \
    "$(grep -c 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' <<<"$manifest")"

assert_finish
