#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus, with the stand-in desktop portal answering
# color-scheme VALUE on it, or with no portal at all for "none": the desktop's appearance setting
# as the command sees it, whatever the machine's own desktop says.
#   tests/app/ui/with-portal.sh STANDIN VALUE|none COMMAND [ARGS...]
set -eEuo pipefail
trap 'rc=$?; echo "with-portal.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
export MOSSGATE_PORTAL_STANDIN=$1 MOSSGATE_PORTAL_VALUE=$2
shift 2
exec dbus-run-session -- bash -c '
set -euo pipefail
if [ "$MOSSGATE_PORTAL_VALUE" != none ]; then
  coproc portal { exec "$MOSSGATE_PORTAL_STANDIN" "$MOSSGATE_PORTAL_VALUE"; }
  read -r -t 10 ready <&"${portal[0]}" || true
  [ "${ready:-}" = ready ] || { echo "the stand-in portal did not start" >&2; exit 1; }
fi
status=0
"$@" || status=$?
exit $status
' with-portal "$@" 2> >(grep -v "Failed to set fd limit" >&2 || true)
