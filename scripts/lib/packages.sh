# Helpers shared by the scripts: sourced, not run.

# The packages a build and test of the Linux command needs (Debian names).
ORV_LINUX_PACKAGES=(cmake ninja-build g++ pkg-config libsecret-1-dev libgtest-dev googletest
                    libsecret-tools gnome-keyring dbus dbus-daemon strace)
# The Windows build and its tests under Wine.
ORV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64)

orv_say() { printf '==> %s\n' "$*"; }

# Installs those of the named Debian packages that are missing.
orv_install() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    orv_say "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Parallel jobs: the machine's cores, at most 8.
orv_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
    [ "$n" -gt 8 ] && n=8
    echo "$n"
}
