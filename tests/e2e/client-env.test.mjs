// The helper as MCP clients start it: the SDK's StdioClientTransport with no `env` of its own, so
// the server gets only HOME, LOGNAME, PATH, SHELL, TERM and USER. Run by client-env.sh, inside a
// mount namespace where the user's session bus and an unlocked gnome-keyring are only at
// /run/user/<uid>/bus (MOSSGATE_BUS_SOCKET) and the configuration is in the default folder under
// HOME. The setup app (MOSSGATE_APP), started the same way, must find that bus too.

import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport, getDefaultEnvironment } from '@modelcontextprotocol/sdk/client/stdio.js';

import { cliPath, keychainService, testDovecot } from './harness.mjs';

const busSocket = process.env.MOSSGATE_BUS_SOCKET;
if (!busSocket) throw new Error('run by client-env.sh, which sets MOSSGATE_BUS_SOCKET');
const busAddress = `unix:path=${busSocket}`;
const home = process.env.HOME;
const configDir = path.join(home, '.config', 'com.brackwell.mossgate');
const sixVariables = ['HOME', 'LOGNAME', 'PATH', 'SHELL', 'TERM', 'USER'];

const server = testDovecot();
let account;

before(() => {
  account = server.newAccount();
  fs.mkdirSync(configDir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(configDir, 'config.json'),
    JSON.stringify({ email: account, imapHost: server.host, imapPort: server.port, language: 'en' }), { mode: 0o600 });
  execFileSync('secret-tool', ['store', '--label=Mossgate test', 'service', keychainService, 'account', account],
    { input: server.password, env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: busAddress } });
});

const clients = [];
after(async () => { for (const c of clients) await c.close(); });

// A client as the SDK starts it by default; its transport, to see the server's process.
async function connect() {
  const transport = new StdioClientTransport({ command: cliPath, args: ['serve'], stderr: 'pipe' });
  const client = new Client({ name: 'mossgate-client-env', version: '1.0.0' });
  await client.connect(transport);
  clients.push(client);
  return { client, transport };
}

function environmentNames(pid) {
  return fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean)
    .map((entry) => entry.slice(0, entry.indexOf('='))).sort();
}

// The bus's connections by the process that holds them.
function busClientPids() {
  const gdbus = (...args) => execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus',
    '--object-path', '/org/freedesktop/DBus', '--method', ...args],
  { encoding: 'utf8', env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: busAddress },
    stdio: ['ignore', 'pipe', 'ignore'] });
  const names = [...gdbus('org.freedesktop.DBus.ListNames').matchAll(/'(:[^']+)'/g)].map((m) => m[1]);
  const pids = [];
  for (const name of names) {
    try {
      const m = gdbus('org.freedesktop.DBus.GetConnectionUnixProcessID', name).match(/uint32 (\d+)/);
      if (m) pids.push(Number(m[1]));
    } catch { /* gone meanwhile */ }
  }
  return pids;
}

async function pollUntil(check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (check()) return true;
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe('serve started with the SDK client default environment', () => {
  test('reads the keyring on the bus at the per-user place and searches the INBOX', async () => {
    const { client, transport } = await connect();
    assert.deepEqual(environmentNames(transport.pid), sixVariables);

    const status = await client.callTool({ name: 'get_status', arguments: {} });
    assert.equal(status.isError, false);
    assert.equal(status.structuredContent.email, account);

    const search = await client.callTool({ name: 'search_inbox', arguments: { limit: 5 } });
    assert.equal(search.isError, false, `search_inbox failed: ${search.structuredContent.error}`);
    assert.equal(status.structuredContent.configured, true, 'get_status says configured: false');
    assert.equal(search.structuredContent.count, 5);
    assert.equal(search.structuredContent.messages.length, 5);
  });

  test('status and test-connection, started the same way, find it too', () => {
    const env = getDefaultEnvironment();
    assert.deepEqual(Object.keys(env).sort(), sixVariables);
    const status = spawnSync(cliPath, ['status'], { env, encoding: 'utf8' });
    assert.equal(status.status, 0, status.stderr);
    const connection = spawnSync(cliPath, ['test-connection'], { env, encoding: 'utf8' });
    assert.equal(connection.status, 0, `test-connection: ${connection.stderr}`);
    assert.equal(JSON.parse(status.stdout).configured, true, 'status says configured: false');
    assert.ok(connection.stdout.startsWith(`\u2705 Connected to ${server.host}:${server.port} as ${account}\n`),
      connection.stdout);
  });

  test('with no bus anywhere, a mail tool says what was looked for and what to do', async () => {
    // The socket's name gone: the daemon still runs, but nothing can find it.
    fs.renameSync(busSocket, `${busSocket}.away`);
    try {
      const { client } = await connect();
      const status = await client.callTool({ name: 'get_status', arguments: {} });
      assert.equal(status.structuredContent.configured, false);
      const search = await client.callTool({ name: 'search_inbox', arguments: {} });
      assert.equal(search.isError, true);
      const message = search.structuredContent.error;
      assert.equal(message,
        `Keychain error -25291: No session bus found: DBUS_SESSION_BUS_ADDRESS is not set, and ${busSocket} is no ` +
        'bus of this user. If your desktop keeps its session bus elsewhere, add DBUS_SESSION_BUS_ADDRESS to the ' +
        '"env" of this server in the MCP client\'s configuration.');
      assert.doesNotMatch(message, /X11|autolaunch/i);
      assert.deepEqual(JSON.parse(search.content[0].text), { error: message });
    } finally {
      fs.renameSync(`${busSocket}.away`, busSocket);
    }
  });
});

describe('the setup app started the same way', { skip: !process.env.MOSSGATE_APP && 'MOSSGATE_APP not set' }, () => {
  test('connects to the bus at the per-user place', async () => {
    const app = spawn(process.env.MOSSGATE_APP, [], {
      env: { ...getDefaultEnvironment(), QT_QPA_PLATFORM: 'offscreen' }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    app.stderr.on('data', (d) => { stderr += d; });
    const exited = new Promise((resolve) => app.on('exit', resolve));
    try {
      const connected = await pollUntil(() => busClientPids().includes(app.pid), 60000);
      assert.ok(connected, `the app never connected to ${busSocket}\n${stderr}`);
    } finally {
      app.kill('SIGKILL');
      await exited;
    }
  });
});
