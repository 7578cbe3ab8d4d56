#!/usr/bin/env bash
# On a Wayland session (a headless Weston, no X display) Mossgate starts on Qt's Wayland platform
# of its own accord: it draws its first frame without QT_QPA_PLATFORM and without falling back to
# X11 (which, with no DISPLAY, could not start at all).
#   tests/app/ui/wayland-check.sh MOSSGATE_BINARY
set -eEuo pipefail
trap 'rc=$?; echo "wayland-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
app=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps.sh)"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private-desktop.sh
. "$here/private-desktop.sh"
private_home wayland
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_SOCKET

weston --backend=headless-backend.so --socket=mossgate-wayland --idle-time=0 \
  --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/mossgate-wayland" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/mossgate-wayland" ] || fail "weston did not start: $(cat "$work/weston.log")"

# The session as a Wayland desktop sets it up; the software renderer, as this compositor shares
# no GPU buffers.
status=0
WAYLAND_DISPLAY=mossgate-wayland XDG_SESSION_TYPE=wayland QT_QUICK_BACKEND=software \
  MOSSGATE_REPORT_FIRST_FRAME=1 MOSSGATE_QUIT_AFTER_FIRST_FRAME=1 \
  timeout 60 "$app" >"$work/app.out" 2>"$work/app.err" || status=$?
grep -q "first-frame" "$work/app.err" || fail "no first frame on Wayland (status $status): $(cat "$work/app.err")"
if grep -qi "platform plugin" "$work/app.err"; then fail "Qt complained about its platform: $(cat "$work/app.err")"; fi
echo "wayland check passed"
