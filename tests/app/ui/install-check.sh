#!/usr/bin/env bash
# `cmake --install` to a fresh prefix puts both programs side by side, the desktop entry (starting
# the installed program by its absolute path, with the window's app id and icon name) and the icon.
#   tests/app/ui/install-check.sh BUILD_DIR
set -eEuo pipefail
trap 'rc=$?; echo "install-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
build=$1
prefix=$(mktemp -d /tmp/mossgate-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }
entry="$prefix/share/applications/com.brackwell.mossgate.desktop"
[ -x "$prefix/bin/Mossgate" ] || fail "no bin/Mossgate"
[ -x "$prefix/bin/mossgate-cli" ] || fail "no bin/mossgate-cli beside it"
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/com.brackwell.mossgate.svg" ] || fail "no icon"
grep -qx "Exec=$prefix/bin/Mossgate" "$entry" || fail "Exec is not the installed program: $(grep ^Exec= "$entry")"
grep -qx "Icon=com.brackwell.mossgate" "$entry" || fail "wrong Icon line"
grep -qx "Type=Application" "$entry" || fail "not an application entry"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "install check passed"
