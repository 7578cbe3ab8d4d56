#!/usr/bin/env bash
# start.sh ends at once when Dovecot refuses its configuration, with Dovecot's own message once,
# and leaves nothing behind: only a port taken meanwhile is worth another try. A copy of the
# scripts whose settings carry one that no Dovecot knows stands in for a release that reads
# settings of another form.
#   start-refused-check.sh CERTDIR
set -eEuo pipefail
trap 'rc=$?; echo "start-refused-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
certdir=${1:?usage: start-refused-check.sh CERTDIR}
work=$(mktemp -d /tmp/mossgate-dovecot-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$here"/*.sh "$here"/*.conf.in "$work/"
for f in "$work"/*.conf.in; do printf 'mossgate_unknown_setting = 1\n' >>"$f"; done

status=0
MOSSGATE_DOVECOT_WATCH_PID=0 bash "$work/start.sh" normal "$work/server.env" "$certdir" "$here/../mail" \
  >"$work/out" 2>&1 || status=$?
cat "$work/out"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -ne 0 ] || { bash "$here/stop.sh" "$work/server.env"; fail "start.sh started a server it should not"; }
[ ! -e "$work/server.env" ] || fail "start.sh wrote the env file of a server that did not start"
refusals=$(grep -c 'mossgate_unknown_setting' "$work/out" || true)
[ "$refusals" -eq 1 ] || fail "Dovecot's refusal shown $refusals times, not once (start.sh tried again)"
server_root=$(grep -o '/tmp/mossgate-dovecot\.[A-Za-z0-9]*' "$work/out" | head -n 1 || true)
[ -n "$server_root" ] || fail "the refusal names no server root"
[ ! -e "$server_root" ] || fail "start.sh left $server_root behind"
echo "start.sh stopped at Dovecot's first refusal and removed $server_root"
