#!/usr/bin/env bash
# The main job, end to end, on a built-in sandbox: builds Mossgate, starts a local mailbox (the test
# Dovecot on 127.0.0.1 with the sample mail, its own test CA), and runs an MCP session through the
# official SDK client the way an AI client would: it lists the tools, searches the INBOX, reads a
# summary and a body, and asks for a dry-run move, printing what the client sees. Everything runs
# in a throw-away HOME with a private D-Bus session and keyring, and is removed at the end; your
# own configuration and keyring are never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh release
if [ ! -d tests/e2e/node_modules/@modelcontextprotocol/sdk ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

export MOSSGATE_CLI="$root/build/release/src/cli/mossgate-cli" MOSSGATE_ROOT="$root"
export MOSSGATE_REAL_HOME="$HOME"
# The keyring session's folder is named from inside it and removed here once it has ended.
export MOSSGATE_RUN_SANDBOX_NOTE=$(mktemp /tmp/mossgate-run-note.XXXXXX)
remove_sandbox() {
  local dir
  dir=$(cat "$MOSSGATE_RUN_SANDBOX_NOTE" 2>/dev/null || true)
  case "$dir" in /tmp/mossgate-keyring.*) rm -rf "$dir" ;; esac
  rm -f "$MOSSGATE_RUN_SANDBOX_NOTE"
}
trap remove_sandbox EXIT
bash scripts/with-keyring.sh bash -c '
set -euo pipefail
dirname "$HOME" >"$MOSSGATE_RUN_SANDBOX_NOTE"
cli=$MOSSGATE_CLI
support="$MOSSGATE_ROOT/tests/support"
work=$(mktemp -d /tmp/mossgate-run.XXXXXX)
env="$work/dovecot.env"
cleanup() { bash "$support/dovecot/stop.sh" "$env" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
section() { printf "\n\033[1m== %s\033[0m\n" "$*"; }

section "A sandbox mailbox: Dovecot on 127.0.0.1 with the sample mail"
bash "$support/dovecot/make-certs.sh" "$work/certs" >/dev/null
MOSSGATE_DOVECOT_WATCH_PID=$$ bash "$support/dovecot/start.sh" normal "$env" "$work/certs" "$support/mail"
value() { sed -n "s/^$1=//p" "$env"; }
user=$(bash "$support/dovecot/new-account.sh" "$env")
# The helper trusts the system store; this sandbox server has a certificate from its own test CA.
export SSL_CERT_FILE=$(value CA_FILE)

section "Sign in, as the setup app would: config.json and the password in the keyring"
config="$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"
mkdir -p "$(dirname "$config")"
printf "{\n  \"email\": \"%s\",\n  \"imapHost\": \"%s\",\n  \"imapPort\": %s\n}\n" "$user" "$(value HOST)" "$(value PORT)" >"$config"
cat "$config"
printf %s "$(value PASSWORD)" | secret-tool store --label="Mossgate (demo)" service com.brackwell.mossgate account "$user"
echo "password stored under service com.brackwell.mossgate, account $user"

section "mossgate-cli test-connection"
"$cli" test-connection

section "An MCP session through the official SDK client (what an AI client sees)"
MOSSGATE_DEMO_CONFIG="$config" node "$MOSSGATE_ROOT/tests/e2e/tools-demo.mjs"

section "Using it from an AI client"
cat <<TXT
With a real account, sign in once with the setup app (on Linux: save config.json with your
address and store the app password with secret-tool, as above), check it with
  mossgate-cli test-connection
and register the helper with your MCP client; print-config prints the block to add
(Claude Desktop: the "mcpServers" member of claude_desktop_config.json):
TXT
"$cli" print-config 2>/dev/null
echo "For Claude Code:  claude mcp add mossgate-mcp -- $cli serve"
echo "See README.md, \"Using it with a real iCloud account\"."
'
