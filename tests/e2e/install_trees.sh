#!/usr/bin/env bash
# Installs the command the way its users get it, into folders of the test's own, for the
# end-to-end tests to run from (never into the machine's own /usr or /opt):
#   ROOT/usr     a build for /usr with Debian's multiarch libdir, installed with DESTDIR
#   ROOT/opt     this build, installed with DESTDIR for the prefix /opt/orvane
#   ROOT/moved   the /usr tree moved to another folder after installing
# The /usr build reads its policy file from ROOT/usr-etc/orvane/policy.conf, so that the policy
# tests never write the machine's own /etc.
#
#   install_trees.sh SOURCE_DIR BUILD_DIR ROOT
# The Debian-layout build is kept in ROOT/build-usr, so that a second run only builds what changed.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
root=$(realpath -m "$3")
jobs=${ORV_INSTALL_JOBS:-2}
mkdir -p "$root"
rm -rf "$root/usr" "$root/opt" "$root/moved"

cache() {  # cache NAME: the value the test build was configured with
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
multiarch=$(gcc -print-multiarch 2>/dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH)
usr_build=$root/build-usr
cmake -S "$src" -B "$usr_build" -G "$(cache CMAKE_GENERATOR)" \
      -DCMAKE_MAKE_PROGRAM="$(cache CMAKE_MAKE_PROGRAM)" \
      -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" \
      -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" \
      -DCMAKE_CXX_FLAGS="$(cache CMAKE_CXX_FLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(cache CMAKE_EXE_LINKER_FLAGS)" \
      -DCMAKE_SHARED_LINKER_FLAGS="$(cache CMAKE_SHARED_LINKER_FLAGS)" \
      -DORV_WERROR="$(cache ORV_WERROR)" -DORV_BUILD_TESTS=OFF \
      -DORV_SANITIZE="$(cache ORV_SANITIZE)" -DORV_VAULT_TIMEOUT_MS="$(cache ORV_VAULT_TIMEOUT_MS)" \
      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
      -DCMAKE_INSTALL_SYSCONFDIR="$root/usr-etc" >/dev/null
cmake --build "$usr_build" -j "$jobs" >/dev/null
DESTDIR=$root/usr cmake --install "$usr_build" >/dev/null

DESTDIR=$root/opt cmake --install "$build" --prefix /opt/orvane >/dev/null
mkdir -p "$root/moved/elsewhere"
cp -a "$root/usr/usr" "$root/moved/elsewhere/"
mv "$root/moved/elsewhere/usr" "$root/moved/elsewhere/orvane-moved"

for bin in "$root/usr/usr/bin/orvlogon" "$root/opt/opt/orvane/bin/orvlogon" \
           "$root/moved/elsewhere/orvane-moved/bin/orvlogon"; do
    [ -x "$bin" ] || { echo "no command installed at $bin" >&2; exit 1; }
done
echo "installed trees in $root"
