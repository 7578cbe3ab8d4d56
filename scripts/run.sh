#!/usr/bin/env bash
# The main job, end to end, on a built-in sandbox: builds Mossgate, starts a local mailbox (the test
# Dovecot on 127.0.0.1 with the sample mail, its own test CA), and runs an MCP session through the
# official SDK client the way an AI client would: it lists the tools, searches the INBOX, reads a
# summary and a body, and asks for a dry-run move, printing what the client sees. Everything runs
# in a throw-away HOME with a private D-Bus session and keyring, and is removed at the end; your
# own configuration and keyring are never touched. The registration it prints last is for your own
# environment.
#
#   scripts/run.sh app   opens the setup app itself on the same sandbox instead: a fresh start
#                        (language, welcome, sign-in with the printed sandbox account, mode, AI
#                        connection, home), with a stand-in Claude Desktop whose configuration
#                        lives in the sandbox. It needs a graphical session (X11 or Wayland).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "${1:-}" = app ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<TXT
No display: the setup app opens a window, and this session has none (neither DISPLAY nor
WAYLAND_DISPLAY is set). Run "bash scripts/run.sh app" in a terminal of your desktop session.
Without a display, "bash scripts/run.sh" shows the main job in the terminal, and
"bash scripts/test.sh" writes screenshots of every screen into build/release/screenshots.
TXT
    exit 1
  fi
  bash scripts/install-deps.sh
  bash scripts/build.sh release
  # The sandbox gets its own HOME and runtime folder: keep the way to this display.
  export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
  if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
    export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY"
  fi
  export MOSSGATE_APP="$root/build/release/bin/Mossgate"
  export MOSSGATE_REAL_HOME="$HOME"
  exec bash scripts/with-sandbox-mailbox.sh --quiet bash -c '
set -euo pipefail
env_value() { sed -n "s/^$1=//p" "$MOSSGATE_DOVECOT_ENV"; }
password=$(env_value PASSWORD)
# A first start: only the sandbox server in the configuration, no address, no stored password.
secret-tool clear service com.brackwell.mossgate account "$MOSSGATE_SANDBOX_USER"
printf "{\n  \"imapHost\": \"%s\",\n  \"imapPort\": %s\n}\n" "$(env_value HOST)" "$(env_value PORT)" >"$MOSSGATE_SANDBOX_CONFIG"
claude="$XDG_CONFIG_HOME/Claude/claude_desktop_config.json"
# Claude Desktop as the app finds it installed: a desktop entry of the sandbox whose program is a
# private copy of true(1), so "Restart Claude Desktop" ends and starts nothing else.
standin="$HOME/claude-desktop-standin"
cp /usr/bin/true "$standin"
mkdir -p "$XDG_DATA_HOME/applications"
printf "[Desktop Entry]\nType=Application\nName=Claude (sandbox stand-in)\nExec=%s\n" "$standin" \
  >"$XDG_DATA_HOME/applications/claude-desktop.desktop"
cat <<TXT

Mossgate opens on a sandbox. Sign in with:
  iCloud email:                 $MOSSGATE_SANDBOX_USER
  Apple app-specific password:  $password
(a local test mail server with sample mail; a wrong password shows the red banner).
Claude Desktop is a stand-in here; "Connect Claude Desktop" writes its configuration to:
  $claude
Everything is removed when you quit the app (Ctrl+Q).

TXT
status=0
"$MOSSGATE_APP" || status=$?
echo
echo "== What the app left in the sandbox"
echo "-- $MOSSGATE_SANDBOX_CONFIG"
cat "$MOSSGATE_SANDBOX_CONFIG" 2>/dev/null || echo "(none)"
echo "-- $claude"
cat "$claude" 2>/dev/null || echo "(none: Claude Desktop was not connected)"
exit $status
'
fi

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
'

# Out here, in your own environment: inside, the sandbox's folders would be named, which are gone now.
section "Using it from an AI client"
cat <<TXT
With a real account, sign in once with the setup app (on Linux: save config.json with your
address and store the app password with secret-tool, as above), check it with
  mossgate-cli test-connection
and register the helper with your MCP client; print-config prints the block to add
(Claude Desktop: the "mcpServers" member of claude_desktop_config.json):
TXT
bash scripts/client-setup.sh "$MOSSGATE_CLI"
echo "See README.md, \"Using it with a real iCloud account\"."
