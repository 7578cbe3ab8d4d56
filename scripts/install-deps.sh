#!/usr/bin/env bash
# Installs every Debian package Mossgate needs to build and test. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libicu-dev libssl-dev libboost1.81-dev nlohmann-json3-dev
  libsecret-1-dev libsystemd-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl ca-certificates util-linux procps
  gnome-keyring libsecret-tools dbus dbus-x11
  dovecot-imapd
)
# Node.js and npm drive the MCP client tests; this image may ship its own Node.js build,
# which conflicts with Debian's npm package, so only add Debian's when none is there.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
