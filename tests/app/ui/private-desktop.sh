# shellcheck shell=bash
# Sourced by the scripts that run the real app as a desktop session would.
#   private_home NAME      a private home, configuration, runtime, data and cache folder in a new
#                          /tmp/mossgate-NAME.* ($work), removed when the sourcing script exits
#   private_session CMD... CMD inside a private D-Bus session with the accessibility bus and a
#                          private X display ($DISPLAY); ends both, and ends with CMD's status.
#                          With MOSSGATE_A11Y_KEYRING=1 the session also has an unlocked
#                          gnome-keyring of its own.

private_home() {
  work=$(mktemp -d "/tmp/mossgate-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/config/com.brackwell.mossgate" "$work/runtime" "$work/data" "$work/cache"
  chmod 0700 "$work/runtime"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
}

# Not exec'd by its callers: their EXIT trap removes the private folder once the session ends.
private_session() {
  dbus-run-session -- bash -c '
set -euo pipefail
. "$1"
shift
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
ended=("$bus")
end_all() {
  local pid
  for pid in "${ended[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap end_all EXIT
if [ "${MOSSGATE_A11Y_KEYRING:-}" = 1 ]; then
  start_keyring "$DBUS_SESSION_BUS_ADDRESS" "$XDG_RUNTIME_DIR/keyring.log" || exit 1
  ended+=("$keyring_pid")
fi
exec 3>"$XDG_RUNTIME_DIR/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 2>"$XDG_RUNTIME_DIR/xvfb.log" &
xvfb=$!
ended+=("$xvfb")
exec 3>&-
for _ in $(seq 100); do [ -s "$XDG_RUNTIME_DIR/display" ] && break; sleep 0.05; done
[ -s "$XDG_RUNTIME_DIR/display" ] || { echo "Xvfb gave no display: $(cat "$XDG_RUNTIME_DIR/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$XDG_RUNTIME_DIR/display")"
status=0
"$@" || status=$?
exit $status
' private-session "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/keyring-daemon.sh" "$@" \
    2> >(grep -v "Failed to set fd limit" >&2 || true)
}
