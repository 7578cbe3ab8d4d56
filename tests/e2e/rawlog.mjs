// Dovecot's rawlog as the end-to-end tests read it: the client's side (*.in) of each session, in
// the order the sessions began. The file names hold process numbers, which order nothing (they
// change width at 10000 and wrap at pid_max); the time stamp on each file's first line does.

import fs from 'node:fs';
import path from 'node:path';

const stampPattern = /^(\d+)\.(\d{1,6}) /;

// The "<seconds>.<microseconds>" before a recorded line, as microseconds; null when there is none.
export function stampOf(line) {
  const m = stampPattern.exec(line);
  return m ? BigInt(m[1]) * 1000000n + BigInt(m[2].padEnd(6, '0')) : null;
}

// Each session's recorded lines (time stamps and CR removed, empty lines dropped), oldest session
// first; a session that has recorded nothing yet comes last.
export function rawlogSessions(dir) {
  const files = fs.existsSync(dir) ? fs.readdirSync(dir).filter((f) => f.endsWith('.in')) : [];
  const sessions = files.map((f) => {
    const lines = fs.readFileSync(path.join(dir, f), 'latin1').split('\n').map((l) => l.replace(/\r$/, ''));
    return { file: f, begun: lines.length > 0 ? stampOf(lines[0]) : null, lines };
  });
  sessions.sort((a, b) => {
    if ((a.begun === null) !== (b.begun === null)) return a.begun === null ? 1 : -1;
    if (a.begun !== b.begun) return a.begun < b.begun ? -1 : 1;
    return a.file < b.file ? -1 : a.file > b.file ? 1 : 0;
  });
  return sessions.map((s) => s.lines.map((l) => l.replace(stampPattern, '')).filter((l) => l !== ''));
}
