// End-to-end harness: drives the built `mossgate-cli serve` with the official MCP TypeScript SDK
// client over stdio, in a private HOME / XDG_CONFIG_HOME, against the test Dovecot, with the
// password in the session's gnome-keyring (ctest runs under scripts/with-keyring.sh).
//
//   import { Sandbox, testDovecot } from './harness.mjs';
//   const box = Sandbox.create();                 // private HOME and configuration folder
//   const server = testDovecot();                 // MOSSGATE_DOVECOT_ENV (or testDovecot('nomove'))
//   const user = server.newAccount();             // fresh account, INBOX seeded with tests/support/mail
//   box.configure(user, server, { safety: { readOnly: false } });  // config.json + password in keyring
//   const client = await box.connect();           // SDK Client, initialize done
//   const r = await client.callTool({ name: 'get_status', arguments: {} });
//   box.rawServe(['{"id":1,"method":"ping"}'])    // raw lines in, { status, stdout, stderr } out
//   await box.close();                            // closes clients, removes the sandbox
//
// Environment from ctest (tests/e2e/e2e.cmake): MOSSGATE_CLI (the helper), SSL_CERT_FILE (test CA),
// MOSSGATE_DOVECOT_ENV / MOSSGATE_DOVECOT_NOMOVE_ENV (dovecot/start.sh env files).

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

export const cliPath = process.env.MOSSGATE_CLI;
if (!cliPath) throw new Error('MOSSGATE_CLI must name the built mossgate-cli');

export const keychainService = 'com.brackwell.mossgate';

// The test Dovecot described by a dovecot/start.sh env file.
export function testDovecot(kind = 'normal') {
  const variable = kind === 'nomove' ? 'MOSSGATE_DOVECOT_NOMOVE_ENV' : 'MOSSGATE_DOVECOT_ENV';
  const envFile = process.env[variable];
  if (!envFile) throw new Error(`${variable} is not set`);
  const values = Object.fromEntries(
    fs.readFileSync(envFile, 'utf8').split('\n').filter((l) => l.includes('='))
      .map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
  return {
    ...values,
    host: values.HOST,
    port: Number(values.PORT),
    password: values.PASSWORD,
    // A login name no other test uses; its INBOX holds the fixture mail unless `empty`.
    newAccount(empty = false) {
      const args = [values.NEW_ACCOUNT, envFile, ...(empty ? ['--empty'] : [])];
      return execFileSync('bash', args, { encoding: 'utf8' }).trim();
    },
  };
}

export class Sandbox {
  static create() {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mossgate-e2e-'));
    fs.mkdirSync(path.join(root, 'home'));
    fs.mkdirSync(path.join(root, 'config'));
    return new Sandbox(root);
  }

  constructor(root) {
    this.root = root;
    this.clients = [];
    this.env = {
      HOME: path.join(root, 'home'),
      XDG_CONFIG_HOME: path.join(root, 'config'),
    };
    // The platform's own variables the helper may consult: D-Bus session, trust store, runtime dir.
    for (const name of ['PATH', 'DBUS_SESSION_BUS_ADDRESS', 'SSL_CERT_FILE', 'XDG_RUNTIME_DIR']) {
      if (process.env[name]) this.env[name] = process.env[name];
    }
  }

  get configDir() { return path.join(this.env.XDG_CONFIG_HOME, 'com.brackwell.mossgate'); }
  get configFile() { return path.join(this.configDir, 'config.json'); }

  writeConfig(config) {
    fs.mkdirSync(this.configDir, { recursive: true, mode: 0o700 });
    fs.writeFileSync(this.configFile, JSON.stringify(config, null, 2), { mode: 0o600 });
  }

  readConfig() { return JSON.parse(fs.readFileSync(this.configFile, 'utf8')); }

  // Stores the password the way any Secret Service client would (the app does the same).
  storePassword(account, password) {
    execFileSync('secret-tool', ['store', '--label=Mossgate test', 'service', keychainService, 'account', account],
      { input: password, env: this.env });
  }

  // config.json for the account on that server (plus `extra` members) and its password.
  configure(account, server, extra = {}) {
    this.writeConfig({ email: account, imapHost: server.host, imapPort: server.port, ...extra });
    this.storePassword(account, server.password);
  }

  // An SDK client connected to a fresh `mossgate-cli serve`; `initialize` has been answered.
  // client.negotiatedProtocolVersion holds the version the server answered.
  async connect() {
    const transport = new StdioClientTransport({ command: cliPath, args: ['serve'], env: this.env, stderr: 'pipe' });
    const client = new Client({ name: 'mossgate-e2e', version: '1.0.0' });
    transport.setProtocolVersion = (version) => { client.negotiatedProtocolVersion = version; };
    await client.connect(transport);
    this.clients.push(client);
    return client;
  }

  // Runs `mossgate-cli serve` on raw input (an array of lines joined with LF, or a string as is).
  rawServe(input) {
    const text = Array.isArray(input) ? input.map((l) => l + '\n').join('') : input;
    const r = spawnSync(cliPath, ['serve'], { input: text, env: this.env, maxBuffer: 64 << 20 });
    return { status: r.status, signal: r.signal, stdout: r.stdout.toString('utf8'), stderr: r.stderr.toString('utf8') };
  }

  async close() {
    for (const c of this.clients) await c.close();
    this.clients = [];
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// The JSON values of every reply line (each must end in a line feed).
export function replyLines(stdout) {
  if (stdout !== '' && !stdout.endsWith('\n')) throw new Error('output does not end in a line feed');
  return stdout.split('\n').slice(0, -1).map((l) => JSON.parse(l));
}
