# Helpers shared by the scripts: sourced, not run.

# What scripts/demo runs (Debian names): the build of the command, and a private session bus
# and keyring with secret-tool to look into it.
ORV_DEMO_PACKAGES=(cmake ninja-build g++ pkg-config libsecret-1-dev libgpgme-dev
                   libsecret-tools gnome-keyring dbus dbus-daemon)
# The packages a build and test of the Linux command needs.
ORV_LINUX_PACKAGES=("${ORV_DEMO_PACKAGES[@]}" libgtest-dev googletest strace dbus-bin
                    pass gnupg gpg-agent git locales gettext python3 unicode-data
                    abigail-tools keepassxc xvfb xauth xdotool gcr mandoc zsh fish
                    libkf5wallet-bin libqca-qt5-2-plugins)
# The Debian packages: their build, lintian, and their tests once installed.
ORV_DEBIAN_PACKAGES=(debhelper dpkg-dev fakeroot lintian autopkgtest)
# The formatting check: Debian's clang-format.
ORV_FORMAT_PACKAGES=(clang-format)
# The Windows build and its tests under Wine.
ORV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 unzip)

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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Parallel jobs: the machine's cores, at most 8.
orv_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
    [ "$n" -gt 8 ] && n=8
    echo "$n"
}
