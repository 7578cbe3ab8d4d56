#!/usr/bin/env bash
# Runs Mossgate on a private X display under Qt's GTK platform theme with GTK's dark Adwaita, the
# desktop's dark palette as Qt receives it on GNOME, inside a private D-Bus session with the
# accessibility bus, and checks the real window with dark_desktop_check.py: dark and readable with
# no appearance setting, light and readable when the desktop portal (the stand-in) prefers light,
# and dark again, without a restart, when the setting changes.
#   tests/app/ui/dark-desktop.sh MOSSGATE_BINARY PORTAL_STANDIN [CHECK]
set -eEuo pipefail
trap 'rc=$?; echo "dark-desktop.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private-desktop.sh
. "$here/private-desktop.sh"
private_home dark
# A first start: the language screen.
printf '{}\n' >"$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"

export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export MOSSGATE_A11Y_APP="$1" MOSSGATE_PORTAL_STANDIN="$2"
private_session env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
  GTK_THEME=Adwaita:dark /usr/bin/python3 "${3:-$here/dark_desktop_check.py}"
