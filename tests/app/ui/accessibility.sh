#!/usr/bin/env bash
# Runs Mossgate on a private X display inside a private D-Bus session with the accessibility bus,
# as a screen reader sees it, and checks it over AT-SPI with accessibility_check.py (or CHECK, with
# the app's configuration CONFIG_JSON and Claude Desktop's configuration CLAUDE_JSON when given).
#   tests/app/ui/accessibility.sh MOSSGATE_BINARY [CHECK [CONFIG_JSON [CLAUDE_JSON]]]
# With MOSSGATE_A11Y_KEYRING=1 the session also has an unlocked gnome-keyring of its own.
set -eEuo pipefail
trap 'rc=$?; echo "accessibility.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
app=$1
here=$(cd "$(dirname "$0")" && pwd)
check=${2:-$here/accessibility_check.py}
config=${3:-"{}"}
claude=${4:-}
# shellcheck source=private-desktop.sh
. "$here/private-desktop.sh"
private_home a11y
# By default a first start: the language screen.
printf '%s\n' "$config" >"$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"
if [ -n "$claude" ]; then
  mkdir -p "$XDG_CONFIG_HOME/Claude"
  printf '%s\n' "$claude" >"$XDG_CONFIG_HOME/Claude/claude_desktop_config.json"
fi

# The checks share atspi_support.py, found here wherever CHECK lives.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export MOSSGATE_A11Y_APP="$app" MOSSGATE_A11Y_CHECK="$check"
private_session bash -c '
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$MOSSGATE_A11Y_APP" &
app=$!
status=0
/usr/bin/python3 "$MOSSGATE_A11Y_CHECK" || status=$?
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
exit $status
'
