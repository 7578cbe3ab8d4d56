#!/usr/bin/env bash
# Prints what registers the helper with an MCP client in the environment this runs in: the block
# that print-config prints, then the Claude Code command line that gives the helper the same
# configuration folder. scripts/run.sh runs it once its sandbox is gone, in the caller's own
# environment.
#   scripts/client-setup.sh PATH-TO-mossgate-cli
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/client-setup.sh PATH-TO-mossgate-cli" >&2; exit 2; }
cli=$1

err=$(mktemp)
trap 'rm -f "$err"' EXIT
if ! block=$("$cli" print-config 2>"$err"); then
  echo "client-setup: $cli print-config failed:" >&2
  cat "$err" >&2
  exit 1
fi
printf '%s\n' "$block"

# The line from the block itself, so both name the same helper and folder. Each word is quoted as the
# setup app quotes it: in double quotes with a backslash before " $ ` and \, or, when it holds a "!"
# (which an interactive bash expands even inside double quotes), in single quotes.
line=$(printf '%s' "$block" | node -e '
let text = "";
process.stdin.on("data", (d) => (text += d)).on("end", () => {
  const entry = JSON.parse(text).mcpServers["mossgate-mcp"];
  const quoted = (s) =>
    s.includes("!") ? "\x27" + s.replaceAll("\x27", "\x27\\\x27\x27") + "\x27" : "\"" + s.replace(/["$`\\]/g, "\\$&") + "\"";
  const folder = entry.env && entry.env.XDG_CONFIG_HOME;
  // The name before -e: Claude Code takes every word after -e up to the next option or "--".
  const env = folder === undefined ? "" : "-e XDG_CONFIG_HOME=" + quoted(folder) + " ";
  process.stdout.write("claude mcp add mossgate-mcp " + env + "-- " + quoted(entry.command) + " serve");
});
')
printf 'For Claude Code:  %s\n' "$line"
