#!/usr/bin/env bash
# The helper (and the setup app) started as MCP clients start a stdio server: with only HOME,
# LOGNAME, PATH, SHELL, TERM and USER. Inside a mount namespace of its own, a tmpfs over /run/user
# holds the one session bus, at /run/user/<uid>/bus, with an unlocked gnome-keyring on it; the
# system trust store is a copy with the test CA added (SSL_CERT_FILE does not reach the helper
# either). Then client-env.test.mjs drives the helper through the MCP SDK. The machine's own
# /run/user and trust store are never touched; the bus and the keyring are ended by their process
# numbers, and the mounts go with the namespace.
#
#   tests/e2e/client-env.sh   (from ctest: MOSSGATE_CLI, MOSSGATE_APP, SSL_CERT_FILE, MOSSGATE_DOVECOT_ENV)
#
# Exits 77 (skipped, with the reason) where no mount namespace can be made: it needs root.
set -eEuo pipefail
trap 'rc=$?; echo "FAIL: ${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/keyring-daemon.sh
. "$here/../../scripts/keyring-daemon.sh"

if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: a private /run/user needs a mount namespace, and making one needs root (CI runs as root)"
    exit 77
  fi
  if ! reason=$(unshare -m --propagation private true 2>&1); then
    echo "skipped: no mount namespace can be made here: $reason"
    exit 77
  fi
  exec unshare -m --propagation private bash "$0" --inside
fi

uid=$(id -u)
runtime=/run/user/$uid
bus=$runtime/bus
sandbox=$(mktemp -d /tmp/mossgate-client-env.XXXXXX)
chmod 755 "$sandbox"
mkdir -p "$sandbox/home" "$sandbox/keyring-data" "$sandbox/keyring-config"
bus_pid=
runtime_mount=

cleanup() {
  [ -z "$keyring_pid" ] || { end_process "$keyring_pid"; wait "$keyring_pid" 2>/dev/null || true; }
  [ -z "$bus_pid" ] || { end_process "$bus_pid"; wait "$bus_pid" 2>/dev/null || true; }
  grep -v "Failed to set fd limit" "$sandbox/bus.log" >&2 || true
  umount /etc/ssl/certs/ca-certificates.crt 2>/dev/null || true
  [ -z "$runtime_mount" ] || umount "$runtime_mount" 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT

# A tmpfs of our own over /run/user, or over /run where the machine has no /run/user (creating it
# would change the machine).
if [ -d /run/user ]; then runtime_mount=/run/user; else runtime_mount=/run; fi
mount -t tmpfs -o mode=755 tmpfs "$runtime_mount"
mkdir -p /run/user
mkdir -m 700 "$runtime"

cat /etc/ssl/certs/ca-certificates.crt "$SSL_CERT_FILE" >"$sandbox/ca-certificates.crt"
mount --bind "$sandbox/ca-certificates.crt" /etc/ssl/certs/ca-certificates.crt

# The bus and the keyring as a desktop session has them. D-Bus-activated services get the bus
# daemon's environment, so the daemon gets the keyring's private folders too.
keyring_env=(HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/keyring-data" XDG_CONFIG_HOME="$sandbox/keyring-config"
             XDG_RUNTIME_DIR="$runtime" PATH="$PATH")
env -i "${keyring_env[@]}" dbus-daemon --session --address="unix:path=$bus" --nofork --nopidfile \
  2>"$sandbox/bus.log" &
bus_pid=$!
for _ in $(seq 1 200); do [ -S "$bus" ] && break; sleep 0.05; done
[ -S "$bus" ] || { echo "FAIL: the session bus did not come up at $bus" >&2; exit 1; }
start_keyring "unix:path=$bus" "$sandbox/keyring.log" -i "${keyring_env[@]}" || exit 1

# The test itself runs with the client's own environment; the SDK passes on only six variables of it.
env -i HOME="$sandbox/home" LOGNAME="${LOGNAME:-root}" USER="${USER:-root}" PATH="$PATH" SHELL="${SHELL:-/bin/sh}" \
  TERM="${TERM:-dumb}" MOSSGATE_CLI="$MOSSGATE_CLI" MOSSGATE_APP="${MOSSGATE_APP:-}" \
  MOSSGATE_DOVECOT_ENV="$MOSSGATE_DOVECOT_ENV" MOSSGATE_BUS_SOCKET="$bus" \
  node --test --test-reporter=spec "$here/client-env.test.mjs"
