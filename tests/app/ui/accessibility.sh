#!/usr/bin/env bash
# Runs Mossgate on a private X display inside a private D-Bus session with the accessibility bus,
# as a screen reader sees it, and checks it over AT-SPI with accessibility_check.py (or CHECK, with
# the app's configuration CONFIG_JSON and Claude Desktop's configuration CLAUDE_JSON when given).
#   tests/app/ui/accessibility.sh MOSSGATE_BINARY [CHECK [CONFIG_JSON [CLAUDE_JSON]]]
# With MOSSGATE_A11Y_KEYRING=1 the session also has an unlocked gnome-keyring of its own.
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
check=${2:-$here/accessibility_check.py}
config=${3:-"{}"}
claude=${4:-}
work=$(mktemp -d /tmp/mossgate-a11y.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/com.brackwell.mossgate" "$work/runtime" "$work/data" "$work/cache"
chmod 0700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
# By default a first start: the language screen.
printf '%s\n' "$config" >"$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"
if [ -n "$claude" ]; then
  mkdir -p "$XDG_CONFIG_HOME/Claude"
  printf '%s\n' "$claude" >"$XDG_CONFIG_HOME/Claude/claude_desktop_config.json"
fi

# The checks share atspi_support.py, found here wherever CHECK lives.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export MOSSGATE_A11Y_APP="$app" MOSSGATE_A11Y_CHECK="$check"
# Not exec'd: the EXIT trap above removes the private folder once the session ends.
dbus-run-session -- bash -c '
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
if [ "${MOSSGATE_A11Y_KEYRING:-}" = 1 ]; then
  printf %s mossgate-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi
exec 3>"$XDG_RUNTIME_DIR/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$XDG_RUNTIME_DIR/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$XDG_RUNTIME_DIR/display")"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$MOSSGATE_A11Y_APP" &
app=$!
status=0
/usr/bin/python3 "$MOSSGATE_A11Y_CHECK" || status=$?
kill "$app" "$xvfb" "$bus" 2>/dev/null || true
wait 2>/dev/null || true
exit $status
' 2> >(grep -v "Failed to set fd limit" >&2)
