#!/usr/bin/env bash
# Where the built and the installed programs look for shared libraries: every RUNPATH entry of
# every ELF file in the build folder and in an installed tree is an absolute folder or one
# relative to the file itself ($ORIGIN). An empty entry is the current directory, a relative one
# a folder below it: both would load whatever a user's current folder holds.
#
#   ORVLOGON=build/orvlogon ORV_BUILD_DIR=build runpath_e2e.sh
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
: "${ORV_BUILD_DIR:?ORV_BUILD_DIR must name the build folder}"
command=$(realpath "$ORVLOGON")

# Prints "FILE: ENTRY" for every RUNPATH or RPATH entry of every ELF file under DIR.
runpath_entries() {
    local file paths entry
    while IFS= read -r -d '' file; do
        [[ $(head -c 4 "$file" 2>/dev/null) == $'\x7fELF' ]] || continue
        paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
        [[ -n $paths ]] || continue
        # An empty entry at either end or in the middle survives the split as an empty word.
        IFS=: read -r -a entries <<<"$paths:"
        for entry in "${entries[@]}"; do printf '%s: %s\n' "${file#"$1"/}" "$entry"; done
    done < <(find "$1" -type f -print0)
}

# check_entries WHAT DIR: no entry is empty or relative; at least one was seen, or the scan of
# that tree proved nothing.
check_entries() {
    local listing bad
    listing=$(runpath_entries "$2")
    check_contains "$1: a RUNPATH was found at all" "orvlogon: " "$listing"
    bad=$(grep -vE ': (/|\$ORIGIN(/|$))' <<<"$listing")
    check "$1: empty or relative RUNPATH entries" "" "$bad"
}

case_name "the build folder"
check_entries "build folder" "$ORV_BUILD_DIR"

case_name "an installed tree under /usr"
dest=$E2E_RUNS/dest
DESTDIR=$dest cmake --install "$ORV_BUILD_DIR" --prefix /usr >"$E2E_RUNS/install.log" 2>&1
check "cmake --install" 0 "$?"
check_entries "installed tree" "$dest"
installed=$(readelf -d "$dest/usr/bin/orvlogon" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
check_contains "the installed command looks beside its library" '$ORIGIN/../lib' "$installed"

# What the entries mean: a library in the current folder, with a constructor that leaves a mark,
# is never loaded by the build tree's command.
case_name "a library in the current folder"
cwd=$E2E_RUNS/cwd
mkdir -p "$cwd"
printf '%s\n' '#include <stdio.h>' \
    '__attribute__((constructor)) static void mark(void) { FILE* f = fopen("loaded", "w"); if (f) fclose(f); }' \
    >"$cwd/mark.c"
if ${CC:-cc} -shared -fPIC -o "$cwd/libgcc_s.so.1" "$cwd/mark.c" 2>"$E2E_RUNS/cc.log"; then
    (cd "$cwd" && "$command" '?' >/dev/null 2>&1)
    check "a mark left by a library of the current folder" "no" "$([[ -e $cwd/loaded ]] && echo yes || echo no)"
else
    fail "could not build the library of the current folder: $(cat "$E2E_RUNS/cc.log")"
fi

e2e_finish
