#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping what is there.
# Usage: scripts/deps.sh [run|test]   (default: test, which is a superset)
set -euo pipefail

# qt6-translations-l10n: Qt's own texts (file dialogs, edit menus) in Italian, as the program loads them.
# libcurl4: the programs open libcurl.so.4 when they first reach a web gateway, nothing links it.
build=(cmake ninja-build g++ pkg-config qt6-base-dev libcurl4-openssl-dev libcurl4 libsodium-dev tzdata ca-certificates
       qt6-translations-l10n
       qt6-l10n-tools qt6-tools-dev # lupdate/lrelease and CMake's Qt6LinguistTools: translations/*.ts become .qm files
       qtkeychain-qt6-dev) # passwords in the desktop keyring (Secret Service, KWallet)
test=(clang-14 libclang-rt-14-dev clang-16 libclang-rt-16-dev clang-format-14 kannel kannel-extras python3-aiosmtpd msmtp
      python3-dbusmock dbus xvfb openbox trayer xdotool x11-utils x11-xserver-utils wmctrl imagemagick openssl
      qt6-gtk-platformtheme # the dark-theme picture of scripts/screenshots.sh
      at-spi2-core python3-pyatspi # the windows as a screen reader sees them (tst_accessibilita_main_x)
      desktop-file-utils appstream man-db groff-base # the checks of the install tree (tests/app/install)
      gnome-keyring libsecret-tools # a real Secret Service on a private session bus for the keyring tests
      debhelper lintian fakeroot # scripts/package.sh builds and checks the .deb
      debootstrap # scripts/check-deb.sh installs it on a clean Debian 12
      weston xwayland qt6-wayland # the program on a headless Wayland compositor, native and through XWayland
      twm # an X11 window manager that reserves no edges for docks
      at-spi2-core python3-pyatspi) # the accessibility bus and a screen reader's view of the windows

want=("${build[@]}")
[ "${1:-test}" = test ] && want+=("${test[@]}")

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# Packaged services (kannel) must not start on their own: the tests start their own instances.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 apt-get install -y -qq --no-install-recommends "${missing[@]}"
