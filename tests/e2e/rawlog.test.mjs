// The end-to-end tests' reading of Dovecot's rawlog: sessions in the order they began.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { rawlogSessions } from './rawlog.mjs';

const cases = [
  {
    name: 'process numbers across 9999 to 10000 within one second order nothing',
    files: {
      '20261216-172544.10002.1.in': '1765905944.900100 A0005 LOGOUT\r\n',
      '20261216-172544.10001.1.in': '1765905944.512300 A0003 SELECT INBOX\r\n1765905944.600000 A0004 UID MOVE 1 "Archive"\r\n',
      '20261216-172544.9976.1.in': '1765905944.0999 A0003 EXAMINE INBOX\r\n',
      '20261216-172544.9976.1.out': '1765905944.100000 * OK\r\n',
    },
    sessions: [['A0003 EXAMINE INBOX'], ['A0003 SELECT INBOX', 'A0004 UID MOVE 1 "Archive"'], ['A0005 LOGOUT']],
  },
  {
    // The newer session has the smaller number; one that has recorded nothing yet is the newest.
    name: 'after a wrap at pid_max, and a session not yet recorded',
    files: {
      '20261216-172545.300.1.in': '1765905945.000200 A0003 UID MOVE 1 "Archive"\r\n',
      '20261216-172544.32767.1.in': '1765905944.999900 A0003 EXAMINE INBOX\r\n',
      '20261216-172545.301.1.in': '',
      '20261216-172545.32766.1.in': '1765905945.000100 A0003 SELECT INBOX\r\n',
    },
    sessions: [['A0003 EXAMINE INBOX'], ['A0003 SELECT INBOX'], ['A0003 UID MOVE 1 "Archive"'], []],
  },
];

for (const c of cases) {
  test(c.name, () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mossgate-rawlog-'));
    try {
      for (const [name, content] of Object.entries(c.files)) fs.writeFileSync(path.join(dir, name), content);
      assert.deepEqual(rawlogSessions(dir), c.sessions);
    } finally {
      fs.rmSync(dir, { recursive: true });
    }
  });
}
