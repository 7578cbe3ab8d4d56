#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, under a private
# HOME and XDG folders, so tests reach a real Secret Service and never touch the user's own. The
# keyring is ended when the command ends, and the script ends with the command's status.
set -eEuo pipefail
trap 'rc=$?; echo "with-keyring.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)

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

status=0
dbus-run-session -- bash -c '
  set -uo pipefail
  . "$1/keyring-daemon.sh"
  shift
  start_keyring "$DBUS_SESSION_BUS_ADDRESS" "$XDG_RUNTIME_DIR/keyring.log" || exit 1
  status=0
  "$@" || status=$?
  end_process "$keyring_pid"
  wait "$keyring_pid" 2>/dev/null || true
  exit $status
' with-keyring "$here" "$@" 2> >(grep -v "Failed to set fd limit" >&2 || true) || status=$?
exit $status
