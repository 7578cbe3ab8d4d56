#!/usr/bin/env bash
# The main job: builds Mossgate and shows the helper at work: its usage, the MCP client
# configuration block, its status, and an MCP handshake with tools/list over standard input and
# output, the way an AI client talks to it. Nothing here touches your own configuration or
# Keychain: the demo runs in a throw-away HOME.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh release
cli="$root/build/release/src/cli/mossgate-cli"

demo=$(mktemp -d /tmp/mossgate-demo.XXXXXX)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/home" "$demo/config"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/config"

section() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

section "mossgate-cli --help"
"$cli" --help

section "mossgate-cli print-config   (standard output is pure JSON; the comments go to standard error)"
"$cli" print-config

section "mossgate-cli status   (no account configured in this demo HOME)"
"$cli" status || true

section "MCP over stdio: initialize, notifications/initialized, tools/list, tools/call get_status"
requests=(
  '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"run.sh","version":"1"}}}'
  '{"jsonrpc":"2.0","method":"notifications/initialized"}'
  '{"jsonrpc":"2.0","id":2,"method":"tools/list"}'
  '{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_status","arguments":{}}}'
)
for r in "${requests[@]}"; do printf '>> %s\n' "$r"; done
printf '%s\n' "${requests[@]}" | "$cli" serve | node -e '
  const lines = require("fs").readFileSync(0, "utf8").trim().split("\n");
  for (const line of lines) {
    const reply = JSON.parse(line);
    const r = reply.result || {};
    let summary = line;
    if (r.tools) summary = `tools/list: ${r.tools.length} tools: ${r.tools.map((t) => t.name).join(", ")}`;
    else if (r.structuredContent) summary = `get_status: configured=${r.structuredContent.configured}, mode=${r.structuredContent.mode}, isError=${r.isError}`;
    console.log(`<< (id ${reply.id}) ${summary.length > 300 ? summary.slice(0, 300) + "…" : summary}`);
  }
  console.log(`(${lines.length} reply lines for 3 requests with an id; the notification got none)`);'

section "Using it from an AI client"
cat <<TXT
Sign in once with the setup app (or save config.json and store the app password with
  secret-tool store --label=Mossgate service com.brackwell.mossgate account you@icloud.com
), check it with
  $cli test-connection
then register the helper with your MCP client. The block to add to its configuration
(Claude Desktop: the "mcpServers" member of claude_desktop_config.json) is what
print-config prints:
TXT
"$cli" print-config 2>/dev/null
cat <<TXT
For Claude Code:
  claude mcp add mossgate-mcp -- $cli serve
TXT
