// The main job as an AI client sees it: the official MCP SDK client starts `mossgate-cli serve`,
// lists the tools, searches the INBOX, reads a summary and a body, and asks for a dry-run move.
// Run by scripts/run.sh against its sandbox mailbox; prints each call and the text the client gets.
//   MOSSGATE_CLI=... MOSSGATE_DEMO_CONFIG=.../config.json node tools-demo.mjs

import fs from 'node:fs';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const cli = process.env.MOSSGATE_CLI;
const configFile = process.env.MOSSGATE_DEMO_CONFIG;
if (!cli || !configFile) throw new Error('MOSSGATE_CLI and MOSSGATE_DEMO_CONFIG must be set');

const bold = (s) => (process.stdout.isTTY ? `\x1b[1m${s}\x1b[0m` : s);
const indent = (text) => text.split('\n').map((l) => `   ${l}`).join('\n');
const short = (s, n = 70) => (s == null ? '—' : s.length > n ? `${s.slice(0, n - 1)}…` : s);

const transport = new StdioClientTransport({ command: cli, args: ['serve'], env: process.env, stderr: 'inherit' });
const client = new Client({ name: 'mossgate-demo', version: '1.0.0' });
await client.connect(transport);
const server = client.getServerVersion();
console.log(`connected to ${server.name} ${server.version} over stdio`);

// One tool call: what was asked, and the text copy of the result that the AI reads.
async function call(name, args, show = (r) => indent(r.content[0].text)) {
  console.log(`\n${bold(`> tools/call ${name} ${JSON.stringify(args)}`)}`);
  const result = await client.callTool({ name, arguments: args });
  console.log(`${result.isError ? '  isError: true\n' : ''}${show(result)}`);
  return result.structuredContent;
}

console.log(`\n${bold('> tools/list')}`);
const { tools } = await client.listTools();
for (const t of tools) console.log(`   ${t.name.padEnd(22)} ${short(t.description, 90)}`);

const search = await call('search_inbox', { limit: 10 }, (r) => {
  const s = r.structuredContent;
  const rows = s.messages.map((m) => `   ${String(m.uid).padStart(3)}  ${short(m.subject, 38).padEnd(38)}  ${short(m.snippet, 60)}`);
  return [`   count ${s.count}, limit ${s.limit}   (uid, subject, snippet; the AI gets the full JSON)`, ...rows].join('\n');
});

const readable = search.messages.find((m) => m.snippet && m.snippet !== '[withheld: sensitive]');
const sensitive = search.messages.find((m) => m.snippet === '[withheld: sensitive]');
await call('get_message_summary', { uid: readable.uid });
await call('get_message_body', { uid: readable.uid, maxChars: 400 });
if (sensitive) await call('get_message_body', { uid: sensitive.uid });

// Read-only is the default: even a dry run is blocked. The user switches it off (in the app; here in
// config.json), and the next call reads the setting afresh.
await call('move_message', { uid: readable.uid, targetFolder: 'Archive', dryRun: true });
const config = JSON.parse(fs.readFileSync(configFile, 'utf8'));
config.safety = { ...(config.safety || {}), readOnly: false };
fs.writeFileSync(configFile, JSON.stringify(config, null, 2), { mode: 0o600 });
console.log('\n   (read-only switched off in config.json, as the setup app would)');
await call('move_message', { uid: readable.uid, targetFolder: 'Archive', dryRun: true });

await client.close();
