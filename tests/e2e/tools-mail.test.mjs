// The seven mail tools through the official SDK client and `mossgate-cli serve`, against the test
// Dovecot, with the server's rawlog as the witness of what was sent: reads examine and peek, blocks
// open no session, dry runs change nothing, nothing ever expunges or closes.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';

import { Sandbox, testDovecot } from './harness.mjs';
import { rawlogSessions } from './rawlog.mjs';

const boxes = [];
const accounts = [];  // [server, user] of every account used, for the closing no-EXPUNGE check
after(async () => { for (const b of boxes) await b.close(); });

// A fresh account on the server (normal or nomove) with these safety settings, and a connected client.
async function session(safety = {}, { kind = 'normal', empty = false } = {}) {
  const box = Sandbox.create();
  boxes.push(box);
  const server = testDovecot(kind);
  const user = server.newAccount(empty);
  accounts.push([server, user]);
  box.configure(user, server, { safety });
  const client = await box.connect();
  const call = async (name, args = {}) => {
    const r = await client.callTool({ name, arguments: args });
    assert.deepEqual(JSON.parse(r.content[0].text), r.structuredContent);
    return { isError: r.isError, ...r.structuredContent };
  };
  return { box, server, user, client, call, writeSafety: (s) => box.configure(user, server, { safety: s }) };
}

// UIDs of the fixture mail: the server seeds each account in file-name order from UID 1.
function fixtureUIDs(server) {
  const files = fs.readdirSync(server.MAIL_DIR).filter((f) => f.endsWith('.eml')).sort();
  return Object.fromEntries(files.map((f, i) => [f.replace(/\.eml$/, ''), i + 1]));
}

// The commands of each IMAP session of the account after LOGIN, as the rawlog recorded them (tags
// and time stamps removed), oldest session first.
function sessions(server, user) {
  return rawlogSessions(path.join(server.RAWLOG_DIR, user)).map((s) => s.map((l) => l.replace(/^A\d{4} /, '')));
}

// Sessions end with LOGOUT after the reply has left; give the server a moment to write it down.
async function settledSessions(server, user, expected) {
  for (let i = 0; i < 100; i++) {
    const s = sessions(server, user);
    if (s.length >= expected && s.every((c) => c.includes('LOGOUT'))) return s;
    await new Promise((r) => setTimeout(r, 20));
  }
  return sessions(server, user);
}

// Messages per folder that holds any, read from the account's Maildir on the server (the INBOX at
// its top, every other folder in ".<name>"), whatever an IMAP session would show.
function folderCounts(server, user) {
  const maildir = path.join(server.ROOT, 'home', user, 'Maildir');
  const count = (dir) => ['cur', 'new'].reduce((n, sub) => {
    const d = path.join(dir, sub);
    return n + (fs.existsSync(d) ? fs.readdirSync(d).length : 0);
  }, 0);
  const counts = { INBOX: count(maildir) };
  for (const e of fs.readdirSync(maildir, { withFileTypes: true })) {
    if (e.isDirectory() && e.name.startsWith('.')) counts[e.name.slice(1)] = count(path.join(maildir, e.name));
  }
  return Object.fromEntries(Object.entries(counts).filter(([, n]) => n > 0));
}

const changes = /^UID (MOVE|COPY|STORE)\b/;
const withheld = '[withheld: sensitive]';

describe('search_inbox', () => {
  test('newest messages, read with EXAMINE and BODY.PEEK, sensitive ones withheld', async () => {
    const { server, user, call } = await session();
    const uid = fixtureUIDs(server);
    const r = await call('search_inbox', { limit: 500 });
    assert.equal(r.isError, false);
    assert.equal(r.limit, 20);
    assert.equal(r.count, 20);
    const byUID = Object.fromEntries(r.messages.map((m) => [m.uid, m]));
    assert.deepEqual(r.messages.map((m) => m.uid), [...r.messages.map((m) => m.uid)].sort((a, b) => b - a));

    const hotpot = byUID[uid['56-gate-hotpot']];
    assert.equal(hotpot.subject, 'Hotpot night on Friday');
    assert.equal(hotpot.from, 'Ken Sato <ken@friends.example.org>');
    assert.equal(hotpot.snippet, 'Bring vegetables and your appetite. Gate marker: gate-hotpot.');
    assert.deepEqual(hotpot.detectedRiskSignals, []);
    assert.equal(hotpot.unread, true);
    assert.equal(hotpot.messageId, '<56-gate-hotpot.eml@gate.example.test>');

    const expectations = {
      '50-gate-subject-code-en': { category: 'verification_code', term: 'verification code', location: 'subject' },
      '51-gate-subject-code-ja': { category: 'verification_code', term: '認証コード', location: 'subject' },
      '52-gate-body-code': { category: 'security_code', term: 'security code', location: 'body' },
      '53-gate-html-late-code': { category: 'verification_code', term: 'verification code', location: 'body' },
      '54-gate-linebreak-code': { category: 'verification_code', term: 'verification code', location: 'body' },
      '55-gate-otp-word': { category: 'otp', term: 'otp', location: 'subject' },
      '57-gate-leading-space': { category: 'login_code', term: 'sign-in code', location: 'body' },
    };
    for (const [file, signal] of Object.entries(expectations)) {
      const m = byUID[uid[file]];
      assert.equal(m.snippet, withheld, file);
      assert.deepEqual(m.detectedRiskSignals, [signal], file);
    }

    const [commands] = await settledSessions(server, user, 1);
    assert.deepEqual(commands.slice(0, 3), ['CAPABILITY', 'EXAMINE INBOX', 'UID SEARCH ALL']);
    assert.ok(!commands.some((c) => /^SELECT|^UID FETCH .*BODY\[/.test(c) || changes.test(c)), commands.join('\n'));
    // A subject that condemns the message spares its body fetch; the others are peeked at.
    for (const file of ['50-gate-subject-code-en', '51-gate-subject-code-ja', '55-gate-otp-word'])
      assert.ok(!commands.some((c) => c.startsWith(`UID FETCH ${uid[file]} (BODY.PEEK`)), file);
    assert.ok(commands.includes(`UID FETCH ${uid['52-gate-body-code']} (BODY.PEEK[1])`));
  });

  test('arguments become search keys; wrong kinds are ignored', async () => {
    const { server, user, call } = await session();
    const uid = fixtureUIDs(server);
    const total = Object.keys(uid).length;
    const cases = [
      [{ subject: 'hotpot' }, 'UID SEARCH SUBJECT {6}', [uid['56-gate-hotpot']]],
      [{ since: '2024-06-06', before: '2024-06-07T09:00:00+09:00' }, 'UID SEARCH SINCE 6-Jun-2024 BEFORE 7-Jun-2024',
        [uid['57-gate-leading-space'], uid['56-gate-hotpot']]],
      [{ since: 'yesterday', query: 7, unreadOnly: 'yes', limit: true }, 'UID SEARCH ALL', null],
      [{ since: '1012-08-01', before: '9999-12-31' }, 'UID SEARCH SINCE 1-Aug-1012 BEFORE 31-Dec-9999', null],
      [{ since: '9999-12-31T23:00:00-05:00' }, 'UID SEARCH SINCE 31-Dec-9999', []],
      [{ unreadOnly: true, limit: '3' }, 'UID SEARCH UNSEEN', [total, total - 1, total - 2]],
      [{ from: 'サンプル銀行' }, 'UID SEARCH CHARSET UTF-8 FROM {18}', [uid['51-gate-subject-code-ja']]],
    ];
    for (const [i, [args, command, uids]] of cases.entries()) {
      const r = await call('search_inbox', args);
      assert.equal(r.isError, false, JSON.stringify(args));
      if (uids) assert.deepEqual(r.messages.map((m) => m.uid), uids, JSON.stringify(args));
      const all = await settledSessions(server, user, i + 1);
      assert.ok(all[i].includes(command), `${JSON.stringify(args)}: ${all[i].join(' | ')}`);
    }
  });

  test('with blockAuthCodeBodies off, snippets of sensitive mail are shown', async () => {
    const { server, call } = await session({ blockAuthCodeBodies: false });
    const uid = fixtureUIDs(server);
    const r = await call('search_inbox', { subject: 'verification code' });
    const m = r.messages.find((x) => x.uid === uid['50-gate-subject-code-en']);
    assert.equal(m.snippet, 'Use 482913 to finish signing in. Gate marker: gate-subject-en.');
    assert.equal(m.detectedRiskSignals[0].location, 'subject');
  });

  test('an empty INBOX', async () => {
    const { call } = await session({}, { empty: true });
    assert.deepEqual(await call('search_inbox', { limit: 5 }), { isError: false, count: 0, limit: 5, messages: [] });
  });
});

describe('get_message_summary', () => {
  test('summary, withheld snippet, unknown and invalid UIDs', async () => {
    const { server, user, call } = await session();
    const uid = fixtureUIDs(server);
    const s = await call('get_message_summary', { uid: uid['56-gate-hotpot'] });
    assert.equal(s.isError, false);
    assert.deepEqual(s.from, [{ name: 'Ken Sato', email: 'ken@friends.example.org', display: 'Ken Sato <ken@friends.example.org>' }]);
    assert.deepEqual(s.to, [{ name: 'Sandbox User', email: 'sandbox@example.test', display: 'Sandbox User <sandbox@example.test>' }]);
    assert.deepEqual(s.cc, []);
    assert.equal(s.date, 'Thu, 06 Jun 2024 18:00:00 +0000');
    assert.equal(s.bodySnippet, 'Bring vegetables and your appetite. Gate marker: gate-hotpot.');
    assert.equal(s.bodyWithheld, false);
    assert.equal(s.withheldReason, null);
    assert.equal('messageId' in s, false);

    // The code lies behind 1400 blanks of flattened markup: beyond a raw 1000-character scan.
    const late = await call('get_message_summary', { uid: uid['53-gate-html-late-code'] });
    assert.equal(late.bodyWithheld, true);
    assert.equal(late.bodySnippet, null);
    assert.equal(late.withheldReason, 'Sensitive security content (OTP/2FA/verification/reset). Snippet withheld.');

    const noSnippet = await call('get_message_summary', { uid: uid['52-gate-body-code'], includeBodySnippet: false });
    assert.equal(noSnippet.bodyWithheld, false);
    assert.equal(noSnippet.bodySnippet, null);
    assert.deepEqual(noSnippet.detectedRiskSignals, []);

    assert.deepEqual(await call('get_message_summary', { uid: 9999 }),
      { isError: true, error: 'No message with UID 9999 in INBOX.' });
    const before = (await settledSessions(server, user, 4)).length;
    assert.deepEqual(await call('get_message_summary', { uid: 'abc' }), { isError: true, error: "Missing or invalid 'uid'." });
    assert.equal((await settledSessions(server, user, before)).length, before);

    const all = await settledSessions(server, user, 4);
    assert.ok(!all[2].some((c) => c.includes('BODY.PEEK')), 'includeBodySnippet false fetches no body');
    for (const commands of all) assert.ok(commands.includes('EXAMINE INBOX') && !commands.some((c) => changes.test(c)));
  });
});

describe('get_message_body', () => {
  test('bodies, limits and the unread flag left alone', async () => {
    const { server, user, call } = await session();
    const uid = fixtureUIDs(server);
    const hotpot = uid['56-gate-hotpot'];
    const b = await call('get_message_body', { uid: hotpot });
    assert.deepEqual(b, { isError: false, uid: hotpot, returned: true, blocked: false, truncated: false, charCount: 61,
      maxChars: 4000, body: 'Bring vegetables and your appetite.\r\nGate marker: gate-hotpot.', detectedRiskSignals: [] });
    const cut = await call('get_message_body', { uid: hotpot, maxChars: 16 });
    assert.equal(cut.body, 'Bring vegetables…');
    assert.equal(cut.charCount, 17);
    assert.equal(cut.truncated, true);

    const html = await call('get_message_body', { uid: uid['05-html-only'] });
    assert.equal(html.returned, true);
    assert.ok(html.body.startsWith('Order receipt #10234') && html.body.includes("Tom & Jerry's <toys>"), html.body);
    assert.ok(!/<(p|div|html|body|br)\b/i.test(html.body), html.body);

    assert.deepEqual(await call('get_message_body', { uid: 9999 }), { isError: true, error: 'No message with UID 9999 in INBOX.' });
    const summary = await call('get_message_summary', { uid: hotpot, includeBodySnippet: false });
    assert.ok(!summary.flags.includes('\\Seen'), summary.flags.join(' '));
    for (const commands of await settledSessions(server, user, 5)) {
      assert.ok(commands.includes('EXAMINE INBOX'));
      assert.ok(!commands.some((c) => changes.test(c) || c.startsWith('SELECT') || /BODY\[/.test(c)), commands.join('\n'));
    }
  });

  test('sensitive bodies are withheld, also after leading blank lines', async () => {
    const { server, user, call, writeSafety } = await session();
    const uid = fixtureUIDs(server);
    const subject = await call('get_message_body', { uid: uid['50-gate-subject-code-en'] });
    assert.equal(subject.blocked, true);
    assert.equal(subject.reason, 'Body withheld: looks like a sensitive security message (verification_code). '
      + 'OTP / verification-code / password-reset / security-alert content is never returned by this bridge.');
    assert.deepEqual(subject.detectedRiskSignals, [{ category: 'verification_code', term: 'verification code', location: 'subject' }]);
    const [first] = await settledSessions(server, user, 1);
    assert.ok(!first.some((c) => c.includes('BODY.PEEK')), 'a condemning subject spares the body fetch');

    // 1000 blank lines, then the code: scanning the untrimmed text would see only blank lines.
    const leading = await call('get_message_body', { uid: uid['57-gate-leading-space'], maxChars: 100 });
    assert.equal(leading.blocked, true);
    assert.equal(leading.detectedRiskSignals[0].location, 'body');
    for (const file of ['52-gate-body-code', '54-gate-linebreak-code'])
      assert.equal((await call('get_message_body', { uid: uid[file] })).blocked, true, file);

    writeSafety({ blockAuthCodeBodies: false });
    const open = await call('get_message_body', { uid: uid['57-gate-leading-space'], maxChars: 100 });
    assert.equal(open.returned, true);
    assert.equal(open.body, 'Your sign-in code is 271828.\r\nGate marker: gate-leading.');
    assert.deepEqual(open.detectedRiskSignals, []);
  });
});

describe('propose_inbox_cleanup', () => {
  test('hints per message, withheld snippets, category lists', async () => {
    const { server, user, call } = await session({ maxMessagesPerCall: 100, maxFetch: 100 });
    const uid = fixtureUIDs(server);
    const r = await call('propose_inbox_cleanup', { limit: 100 });
    assert.equal(r.isError, false);
    assert.equal(r.count, Object.keys(uid).length);
    assert.deepEqual(r.categories, ['action_needed', 'receipt', 'newsletter', 'notification', 'personal', 'work',
      'archive_candidate', 'unsure']);
    assert.equal(r.note, 'Heuristic hints only — the bridge does not classify with an LLM. Use these as input and decide categories/moves yourself.');
    const item = (file) => r.items.find((i) => i.uid === uid[file]);
    assert.deepEqual(item('14-receipt'), {
      ...item('14-receipt'), suggestedCategory: 'receipt', suggestedFolder: 'Receipts', confidence: 0.5,
      reason: 'Subject looks transactional (receipt/invoice/order).' });
    assert.equal(item('04-multipart-alternative').suggestedCategory, 'newsletter');
    assert.equal(item('50-gate-subject-code-en').snippet, withheld);
    assert.equal(item('53-gate-html-late-code').snippet, withheld);
    assert.equal(item('56-gate-hotpot').suggestedCategory, 'unsure');

    const only = await call('propose_inbox_cleanup', { categories: ['receipt', 3, null], limit: 100 });
    assert.deepEqual(only.categories, ['receipt']);
    const digest = only.items.find((i) => i.uid === uid['04-multipart-alternative']);
    assert.equal(digest.reason, 'Heuristic suggested ‘newsletter’ but it isn\'t in the requested category list.');
    assert.equal(digest.suggestedFolder, null);

    for (const commands of await settledSessions(server, user, 2)) {
      assert.deepEqual(commands.slice(0, 3), ['CAPABILITY', 'EXAMINE INBOX', 'UID SEARCH ALL']);
      assert.ok(!commands.some((c) => changes.test(c)));
    }
  });
});

describe('changing tools', () => {
  const blockedOutcome = (operation, mode, reason) =>
    ({ isError: false, operation, executed: false, dryRun: false, blocked: true, mode, reason, detail: {} });

  test('blocked by read-only mode or a switched-off action: no session at all', async () => {
    const { server, user, call, writeSafety } = await session();
    const uid = fixtureUIDs(server)['01-plain-text'];
    assert.deepEqual(await call('move_message', { uid, targetFolder: 'Archive', dryRun: true }),
      blockedOutcome('move_message', 'read-only', 'Read-only mode is on; no message was moved.'));
    assert.deepEqual(await call('mark_as_read', { uid }),
      blockedOutcome('mark_as_read', 'read-only', 'Read-only mode is on; the message was not marked as read.'));
    assert.deepEqual(await call('trash_message', { uid }),
      blockedOutcome('trash_message', 'read-only', 'Read-only mode is on; the message was not moved to Trash.'));
    assert.equal((await call('move_message', { uid, targetFolder: 'inbox' })).blocked, true);

    writeSafety({ readOnly: false, allowMove: false, allowMarkRead: false });
    assert.deepEqual(await call('move_message', { uid, targetFolder: 'Archive' }),
      blockedOutcome('move_message', 'write-enabled', 'Folder moves are disabled in Safety settings.'));
    assert.deepEqual(await call('mark_as_read', { uid, dryRun: true }),
      blockedOutcome('mark_as_read', 'write-enabled', 'Mark-as-read is disabled in Safety settings.'));
    assert.deepEqual(await call('trash_message', { uid }),
      blockedOutcome('trash_message', 'write-enabled', 'Trash is disabled in Safety settings.'));

    writeSafety({ readOnly: false });
    assert.deepEqual(await call('move_message', { uid, targetFolder: 'InBoX' }),
      { isError: true, error: 'Refusing to move a message to INBOX (it is already there).' });
    assert.deepEqual(await call('move_message', { uid: 0, targetFolder: 'Archive' }),
      { isError: true, error: "Missing or invalid 'uid'." });
    assert.deepEqual(await call('move_message', { uid }), { isError: true, error: "Missing 'targetFolder'." });
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(sessions(server, user), []);
  });

  test('dry runs examine and change nothing', async () => {
    const { server, user, call } = await session({ readOnly: false, allowTrash: true });
    const uid = fixtureUIDs(server)['01-plain-text'];
    assert.deepEqual(await call('move_message', { uid, targetFolder: 'archive', dryRun: true }), {
      isError: false, operation: 'move_message', executed: false, dryRun: true, blocked: false, mode: 'write-enabled',
      reason: 'Dry-run: no change was made to the mailbox.', detail: { uid, from: 'INBOX', to: 'Archive' } });
    assert.deepEqual((await call('trash_message', { uid, dryRun: 'no' })).detail, { uid, from: 'INBOX', to: 'Trash' });
    assert.deepEqual((await call('mark_as_read', { uid, dryRun: 1 })).detail, { uid, subject: 'Quarterly planning notes' });
    assert.deepEqual(await call('move_message', { uid, targetFolder: 'Nope', dryRun: true }),
      { isError: true, error: 'Folder not found: Nope' });

    const summary = await call('get_message_summary', { uid, includeBodySnippet: false });
    assert.equal(summary.isError, false);
    assert.ok(!summary.flags.includes('\\Seen'));
    for (const commands of await settledSessions(server, user, 5)) {
      assert.ok(commands.includes('EXAMINE INBOX'), commands.join(' | '));
      assert.ok(!commands.some((c) => changes.test(c) || c.startsWith('SELECT')), commands.join(' | '));
    }
  });

  test('executed changes', async () => {
    const { server, user, call } = await session({ readOnly: false, allowTrash: true });
    const uid = fixtureUIDs(server);
    const moved = await call('move_message', { uid: uid['01-plain-text'], targetFolder: 'ARCHIVE' });
    assert.deepEqual(moved, { isError: false, operation: 'move_message', executed: true, dryRun: false, blocked: false,
      mode: 'write-enabled', reason: 'Executed.',
      detail: { uid: uid['01-plain-text'], from: 'INBOX', to: 'Archive', method: 'UID MOVE' } });
    assert.deepEqual(await call('get_message_summary', { uid: uid['01-plain-text'] }),
      { isError: true, error: `No message with UID ${uid['01-plain-text']} in INBOX.` });

    const trashed = await call('trash_message', { uid: uid['02-quoted-printable'] });
    assert.equal(trashed.executed, true);
    assert.deepEqual(trashed.detail, { uid: uid['02-quoted-printable'], from: 'INBOX', to: 'Trash', method: 'UID MOVE' });

    const read = await call('mark_as_read', { uid: uid['03-base64'], dryRun: false });
    assert.deepEqual(read.detail, { uid: uid['03-base64'], subject: 'Trip itinerary' });
    assert.equal(read.reason, 'Executed.');
    assert.ok((await call('get_message_summary', { uid: uid['03-base64'] })).flags.includes('\\Seen'));

    const all = await settledSessions(server, user, 5);
    assert.ok(all[0].includes('SELECT INBOX') && all[0].includes(`UID MOVE ${uid['01-plain-text']} "Archive"`));
    assert.ok(all[2].includes(`UID MOVE ${uid['02-quoted-printable']} "Trash"`));
    assert.ok(all[3].includes(`UID STORE ${uid['03-base64']} +FLAGS (\\Seen)`));
  });

  test('a move into the Trash folder is a trash, blocked while trash is off', async () => {
    const { server, user, call } = await session({ readOnly: false });
    const uid = fixtureUIDs(server)['01-plain-text'];
    for (const targetFolder of ['Trash', 'trash']) {
      for (const dryRun of [false, true]) {
        assert.deepEqual(await call('move_message', { uid, targetFolder, dryRun }),
          blockedOutcome('move_message', 'write-enabled', 'Trash is disabled in Safety settings.'));
      }
    }
    assert.equal((await call('get_message_summary', { uid, includeBodySnippet: false })).isError, false);
    for (const commands of await settledSessions(server, user, 5))
      assert.ok(!commands.some((c) => changes.test(c)), commands.join(' | '));
  });

  test('a UID that is not in the INBOX is reported, not executed', async () => {
    const { server, user, call } = await session({ readOnly: false, allowTrash: true });
    for (const dryRun of [false, true]) {
      for (const [name, args] of [['move_message', { targetFolder: 'Archive' }], ['trash_message', {}], ['mark_as_read', {}]]) {
        assert.deepEqual(await call(name, { uid: 9999, dryRun, ...args }),
          { isError: true, error: 'No message with UID 9999 in INBOX.' }, `${name} dryRun ${dryRun}`);
      }
    }
    for (const commands of await settledSessions(server, user, 6))
      assert.ok(!commands.some((c) => changes.test(c)), commands.join(' | '));
  });

  test('a server without MOVE: copy and \\Deleted only when allowed', async () => {
    const { server, user, call, writeSafety } = await session({ readOnly: false }, { kind: 'nomove' });
    const uid = fixtureUIDs(server)['01-plain-text'];
    const refused = await call('move_message', { uid, targetFolder: 'Archive' });
    assert.equal(refused.isError, true);
    assert.match(refused.error, /^The mail server rejected the move \(.*\)\. This is a server-side limitation — it is NOT fixed/);

    writeSafety({ readOnly: false, allowCopyMoveFallback: true });
    const copied = await call('move_message', { uid, targetFolder: 'Archive' });
    assert.deepEqual(copied, { isError: false, operation: 'move_message', executed: true, dryRun: false, blocked: false,
      mode: 'write-enabled', reason: 'Executed via the COPY + mark-deleted fallback.',
      detail: { uid, from: 'INBOX', to: 'Archive', method: 'COPY + flag \\Deleted (no EXPUNGE)',
        note: 'The server does not support MOVE, so the message was copied to the target and the original was flagged for deletion (not erased). The original stays in INBOX, marked for deletion, until a mail client finalizes it.' } });
    const still = await call('get_message_summary', { uid, includeBodySnippet: false });
    assert.ok(still.flags.includes('\\Deleted'), still.flags.join(' '));

    const [first, second] = await settledSessions(server, user, 3);
    assert.ok(first.includes(`UID MOVE ${uid} "Archive"`));
    assert.ok(!first.some((c) => /^UID (COPY|STORE)/.test(c)), first.join(' | '));
    const i = second.indexOf(`UID MOVE ${uid} "Archive"`);
    assert.deepEqual(second.slice(i, i + 3),
      [`UID MOVE ${uid} "Archive"`, `UID COPY ${uid} "Archive"`, `UID STORE ${uid} +FLAGS (\\Deleted)`]);
  });

  test('an original the fallback left marked for deletion is not moved again, not even in a dry run', async () => {
    const { server, user, call } = await session({ readOnly: false, allowTrash: true, allowCopyMoveFallback: true },
      { kind: 'nomove' });
    const uid = fixtureUIDs(server)['01-plain-text'];
    const total = Object.keys(fixtureUIDs(server)).length;
    assert.equal((await call('move_message', { uid, targetFolder: 'Archive' })).reason,
      'Executed via the COPY + mark-deleted fallback.');
    assert.deepEqual(folderCounts(server, user), { INBOX: total, Archive: 1 });

    const calls = [];
    for (const dryRun of [false, true]) {
      for (const [name, args] of [['move_message', { targetFolder: 'Archive' }], ['move_message', { targetFolder: 'Junk' }],
        ['trash_message', {}]]) {
        calls.push([name, { uid, dryRun, ...args }]);
      }
    }
    const answers = [];
    for (const [name, args] of calls) answers.push([name, args, await call(name, args)]);
    const refusal = { isError: true, error: `Message UID ${uid} is already marked for deletion in INBOX; it was not moved.` };
    assert.deepEqual(answers, calls.map(([name, args]) => [name, args, refusal]));
    assert.deepEqual(folderCounts(server, user), { INBOX: total, Archive: 1 });

    const [first, ...later] = await settledSessions(server, user, 1 + calls.length);
    assert.ok(first.includes(`UID COPY ${uid} "Archive"`), first.join(' | '));
    assert.equal(later.length, calls.length);
    for (const [i, commands] of later.entries()) {
      assert.ok(commands.includes(calls[i][1].dryRun ? 'EXAMINE INBOX' : 'SELECT INBOX'), commands.join(' | '));
      assert.ok(!commands.some((c) => changes.test(c)), commands.join(' | '));
    }
  });
});

test('nothing ever sent EXPUNGE or CLOSE', async () => {
  for (const [server, user] of accounts) {
    for (const commands of await settledSessions(server, user, 0))
      assert.ok(!commands.some((c) => /^(UID )?EXPUNGE|^CLOSE|^UNSELECT/i.test(c)), commands.join(' | '));
  }
});
