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

export MOSSGATE_CLI="$root/build/release/bin/mossgate-cli" MOSSGATE_ROOT="$root"
export MOSSGATE_REAL_HOME="$HOME"
section() { printf "\n\033[1m== %s\033[0m\n" "$*"; }
export -f section
section "A sandbox mailbox: Dovecot on 127.0.0.1 with the sample mail"
bash scripts/with-sandbox-mailbox.sh bash -c '
set -euo pipefail
cli=$MOSSGATE_CLI

section "Sign in, as the setup app would: config.json and the password in the keyring"
cat "$MOSSGATE_SANDBOX_CONFIG"
echo "password stored under service com.brackwell.mossgate, account $MOSSGATE_SANDBOX_USER"

section "mossgate-cli test-connection"
"$cli" test-connection

section "An MCP session through the official SDK client (what an AI client sees)"
MOSSGATE_DEMO_CONFIG="$MOSSGATE_SANDBOX_CONFIG" node "$MOSSGATE_ROOT/tests/e2e/tools-demo.mjs"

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
