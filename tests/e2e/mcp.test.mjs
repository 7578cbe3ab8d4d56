// The MCP server as a real client meets it: the official SDK over stdio, the test Dovecot, the
// session's gnome-keyring.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, describe, test } from 'node:test';

import { LATEST_PROTOCOL_VERSION } from '@modelcontextprotocol/sdk/types.js';

import { Sandbox, cliPath, replyLines, testDovecot } from './harness.mjs';

const toolNames = ['get_status', 'list_folders', 'search_inbox', 'get_message_summary', 'get_message_body',
  'propose_inbox_cleanup', 'move_message', 'mark_as_read', 'trash_message'];

const boxes = [];
function sandbox() {
  const box = Sandbox.create();
  boxes.push(box);
  return box;
}
after(async () => { for (const b of boxes) await b.close(); });

function structured(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  // The text copy is the structured result, pretty-printed.
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

describe('handshake and catalogue', () => {
  test('the server echoes the SDK protocol version and names itself', async () => {
    const client = await sandbox().connect();
    assert.equal(client.negotiatedProtocolVersion, LATEST_PROTOCOL_VERSION);
    assert.deepEqual(client.getServerVersion(), { name: 'Mossgate', version: '0.1.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    await client.ping();
  });

  test('tools/list through the SDK is the catalogue the server sends', async () => {
    const box = sandbox();
    const client = await box.connect();
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), toolNames);
    const [raw] = replyLines(box.rawServe(['{"jsonrpc":"2.0","id":1,"method":"tools/list"}']).stdout);
    assert.deepEqual(tools, raw.result.tools);
    for (const t of tools) {
      assert.equal(t.inputSchema.type, 'object');
      assert.equal(t.inputSchema.additionalProperties, false);
    }
    const body = tools.find((t) => t.name === 'get_message_body');
    assert.equal(body.inputSchema.properties.maxChars.description, 'Max characters to return (default 4000, hard max 10000).');
    assert.deepEqual(body.inputSchema.required, ['uid']);
    assert.deepEqual(tools[0].inputSchema.properties, {});
  });
});

describe('get_status', () => {
  test('before an account is configured', async () => {
    const client = await sandbox().connect();
    const result = await client.callTool({ name: 'get_status', arguments: {} });
    assert.equal(result.isError, false);
    const status = structured(result);
    assert.equal(status.configured, false);
    assert.equal(status.email, null);
    assert.equal(status.imapPort, 993);
    assert.equal(status.mode, 'read-only');
    assert.deepEqual(status.availableTools, toolNames);
    assert.equal('lastConnectionTest' in status, false);
  });

  test('after an account is configured, read afresh on every call', async () => {
    const box = sandbox();
    const server = testDovecot();
    const user = server.newAccount(true);
    const client = await box.connect();
    let status = structured(await client.callTool({ name: 'get_status', arguments: {} }));
    assert.equal(status.configured, false);

    box.configure(user, server, { safety: { readOnly: false }, lastConnectionTestDate: '2026-01-31T09:15:00Z' });
    status = structured(await client.callTool({ name: 'get_status', arguments: {} }));
    assert.equal(status.configured, true);
    assert.equal(status.email, user);
    assert.equal(status.imapHost, server.host);
    assert.equal(status.imapPort, server.port);
    assert.equal(status.mode, 'write-enabled');
    assert.equal(status.safety.readOnly, false);
    assert.deepEqual(status.lastConnectionTest, { date: '2026-01-31T09:15:00Z', success: false });
    assert.equal(JSON.stringify(status).includes(server.password), false);
  });
});

describe('list_folders', () => {
  test('with and without special use', async () => {
    const box = sandbox();
    const server = testDovecot();
    const user = server.newAccount(true);
    box.configure(user, server);
    const client = await box.connect();

    const withUse = structured(await client.callTool({ name: 'list_folders', arguments: {} }));
    assert.equal(withUse.count, withUse.folders.length);
    const byPath = Object.fromEntries(withUse.folders.map((f) => [f.path, f]));
    assert.deepEqual(byPath.INBOX, { name: 'INBOX', path: 'INBOX', delimiter: '/', selectable: true, specialUse: null });
    for (const [name, use] of [['Archive', '\\Archive'], ['Drafts', '\\Drafts'], ['Sent', '\\Sent'],
      ['Junk', '\\Junk'], ['Trash', '\\Trash']]) {
      assert.deepEqual(byPath[name], { name, path: name, delimiter: '/', selectable: true, specialUse: use });
    }

    const without = await client.callTool({ name: 'list_folders', arguments: { includeSpecialUse: false } });
    assert.equal(without.isError, false);
    for (const f of structured(without).folders) assert.deepEqual(Object.keys(f).sort(), ['delimiter', 'name', 'path', 'selectable']);
  });

  test('fails as a tool result without an account, and with a wrong password', async () => {
    const box = sandbox();
    const client = await box.connect();
    let result = await client.callTool({ name: 'list_folders', arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(structured(result),
      { error: 'No iCloud account is configured. Open the app and save your email + app password.' });

    const server = testDovecot();
    const user = server.newAccount(true);
    box.configure(user, { ...server, password: 'not-the-password' });
    result = await client.callTool({ name: 'list_folders', arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(structured(result),
      { error: 'Authentication failed. Check the email address and Apple app-specific password.' });
  });
});

describe('raw lines', () => {
  test('end of input ends serve with status 0 and only reply lines on standard output', () => {
    const r = sandbox().rawServe('{"id":1,"method":"initialize"}\n{"method":"notifications/initialized"}\n{"id":2,"method":"ping"}');
    assert.equal(r.status, 0);
    assert.equal(r.stderr, '');
    const replies = replyLines(r.stdout);
    assert.equal(replies.length, 2);
    assert.equal(replies[0].result.protocolVersion, '2024-11-05');
    assert.deepEqual(replies[1], { jsonrpc: '2.0', id: 2, result: {} });
  });

  test('a client that closes its end first does not make serve die of a signal', async () => {
    const box = sandbox();
    const child = spawn(cliPath, ['serve'], { env: box.env, stdio: ['pipe', 'pipe', 'ignore'] });
    child.stdout.destroy();  // the reader is gone before any reply is written
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    child.stdin.end('{"id":1,"method":"tools/list"}\n{"id":2,"method":"ping"}\n');
    assert.deepEqual(await exited, { code: 0, signal: null });
  });
});
