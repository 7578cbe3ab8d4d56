#!/usr/bin/env bash
# Installs every Debian package Mossgate needs to build and test. Safe to run again.
# Debian 12 and 13: where the releases differ, the package is chosen by what apt offers.
set -eEuo pipefail
trap 'rc=$?; echo "install-deps.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=
apt_update() {
  [ -n "$updated" ] || "${sudo_cmd[@]}" apt-get update -qq
  updated=1
}
# The version apt would install (the installed one counts), empty when it knows none.
candidate() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -vx '(none)' || true; }

# Choosing needs the package lists: a fresh machine may have none yet.
[ -n "$(candidate libboost-dev)" ] || apt_update
# CMakeLists.txt asks for Boost 1.81: Debian 13's default Boost (1.83) is new enough, Debian 12's
# (1.74) is not, and 12 has 1.81 beside it.
boost=libboost1.81-dev
if v=$(candidate libboost-dev) && [ -n "$v" ] && dpkg --compare-versions "$v" ge 1.81; then
  boost=libboost-dev
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  libicu-dev libssl-dev "$boost" nlohmann-json3-dev
  libsecret-1-dev libsystemd-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  openssl ca-certificates util-linux mount procps
  gnome-keyring libsecret-tools dbus dbus-x11
  dovecot-imapd
  # The setup app: Qt 6 Quick with Controls, translations, SVG icons, D-Bus; its X11 and Wayland
  # platforms (Qt picks the session's); a CJK font; a headless X server, a headless Wayland
  # compositor, screenshots and the accessibility bus for its UI tests.
  qt6-base-dev qt6-declarative-dev qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qttest qt6-qpa-plugins qt6-wayland libqt6svg6 libgl1-mesa-dri
  fonts-noto-cjk adwaita-icon-theme
  xvfb x11-apps imagemagick at-spi2-core python3 python3-pyatspi xdotool weston
  # Qt's GTK platform theme: a GNOME desktop's palette as the app receives it (the dark-desktop test).
  qt6-gtk-platformtheme
  # Qt's platform theme interface: the desktop's own palette, read again when the desktop changes it.
  qt6-base-private-dev
)
# Node.js and npm drive the MCP client tests; this image may ship its own Node.js build,
# which conflicts with Debian's npm package, so only add Debian's when none is there.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
# Qt 6.8 (Debian 13) ships the SVG image plugin on its own, as a package that is only recommended.
[ -n "$(candidate qt6-svg-plugins)" ] && packages+=(qt6-svg-plugins)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
