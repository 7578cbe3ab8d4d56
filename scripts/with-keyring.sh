#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, under a private
# HOME and XDG folders, so tests reach a real Secret Service and never touch the user's own.
set -euo pipefail

sandbox=$(mktemp -d /tmp/mossgate-keyring.XXXXXX)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/config" "$sandbox/cache" "$sandbox/runtime"
chmod 0700 "$sandbox/runtime"

# D-Bus-activated services get the bus daemon's environment, so export before starting it.
export HOME="$sandbox/home"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export MOSSGATE_TEST_KEYRING=1
# npm keeps its cache under HOME; point it at the real one so installs stay warm.
export npm_config_cache="${npm_config_cache:-${MOSSGATE_REAL_HOME:-/root}/.npm}"

dbus-run-session -- bash -c '
  printf %s "mossgate-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"
' with-keyring "$@" 2> >(grep -v "Failed to set fd limit" >&2)
