#!/usr/bin/env bash
# Runs Mossgate on a private X display under Qt's GTK platform theme with GTK's dark Adwaita, the
# desktop's dark palette as Qt receives it on GNOME, inside a private D-Bus session with the
# accessibility bus, and checks the real window with dark_desktop_check.py: dark and readable with
# no appearance setting, light and readable when the desktop portal (the stand-in) prefers light,
# and dark again, without a restart, when the setting changes.
#   tests/app/ui/dark-desktop.sh MOSSGATE_BINARY PORTAL_STANDIN
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/mossgate-dark.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/com.brackwell.mossgate" "$work/runtime" "$work/data" "$work/cache"
chmod 0700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
# A first start: the language screen.
printf '{}\n' >"$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"

export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export MOSSGATE_A11Y_APP="$1" MOSSGATE_PORTAL_STANDIN="$2" MOSSGATE_DARK_CHECK="$here/dark_desktop_check.py"
exec dbus-run-session -- bash -c '
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
exec 3>"$XDG_RUNTIME_DIR/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$XDG_RUNTIME_DIR/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$XDG_RUNTIME_DIR/display")"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
status=0
/usr/bin/python3 "$MOSSGATE_DARK_CHECK" || status=$?
kill "$xvfb" "$bus" 2>/dev/null || true
wait 2>/dev/null || true
exit $status
' 2> >(grep -v "Failed to set fd limit" >&2)
