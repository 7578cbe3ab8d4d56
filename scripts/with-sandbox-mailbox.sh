#!/usr/bin/env bash
# Runs a command against a sandbox mailbox: the test Dovecot on 127.0.0.1 with the sample mail and
# its own test CA, and a fresh account on it signed in as the setup app would (config.json, and the
# password in the keyring). Everything lives in scripts/with-keyring.sh's private HOME, D-Bus
# session and keyring, and is stopped and removed when the command ends; the user's own
# configuration and keyring are never touched.
#   scripts/with-sandbox-mailbox.sh [--quiet] CMD [ARGS...]
# CMD sees SSL_CERT_FILE (the test CA), MOSSGATE_DOVECOT_ENV (the server's env file, see
# tests/support/dovecot/start.sh), MOSSGATE_SANDBOX_USER (the account) and MOSSGATE_SANDBOX_CONFIG
# (its config.json). --quiet hides the server's start-up lines.
set -eEuo pipefail
trap 'rc=$?; echo "with-sandbox-mailbox.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
quiet=
if [ "${1:-}" = --quiet ]; then
  quiet=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: scripts/with-sandbox-mailbox.sh [--quiet] CMD [ARGS...]" >&2; exit 2; }

export MOSSGATE_SANDBOX_SUPPORT="$root/tests/support" MOSSGATE_SANDBOX_QUIET=$quiet
exec bash "$root/scripts/with-keyring.sh" bash -c '
set -euo pipefail
support=$MOSSGATE_SANDBOX_SUPPORT
work=$(mktemp -d /tmp/mossgate-sandbox.XXXXXX)
env="$work/dovecot.env"
cleanup() { bash "$support/dovecot/stop.sh" "$env" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

bash "$support/dovecot/make-certs.sh" "$work/certs" >/dev/null
start=(bash "$support/dovecot/start.sh" normal "$env" "$work/certs" "$support/mail")
if [ -n "$MOSSGATE_SANDBOX_QUIET" ]; then
  MOSSGATE_DOVECOT_WATCH_PID=$$ "${start[@]}" >/dev/null
else
  MOSSGATE_DOVECOT_WATCH_PID=$$ "${start[@]}"
fi
value() { sed -n "s/^$1=//p" "$env"; }
user=$(bash "$support/dovecot/new-account.sh" "$env")

config="$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"
mkdir -p "$(dirname "$config")"
printf "{\n  \"email\": \"%s\",\n  \"imapHost\": \"%s\",\n  \"imapPort\": %s\n}\n" "$user" "$(value HOST)" "$(value PORT)" >"$config"
printf %s "$(value PASSWORD)" | secret-tool store --label="Mossgate (sandbox)" service com.brackwell.mossgate account "$user"

# The helper trusts the system store; this server has a certificate from its own test CA.
export SSL_CERT_FILE=$(value CA_FILE) MOSSGATE_DOVECOT_ENV="$env" MOSSGATE_SANDBOX_USER="$user" \
  MOSSGATE_SANDBOX_CONFIG="$config"
unset MOSSGATE_SANDBOX_SUPPORT MOSSGATE_SANDBOX_QUIET
"$@"
' sandbox-mailbox "$@"
