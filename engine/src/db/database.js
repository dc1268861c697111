// Opening a database file: created on first use, WAL, a busy time-out so a
// second engine process waits instead of failing, then the migrations.
// Write transactions elsewhere start IMMEDIATE for the same reason: a deferred
// one that reads first can fail at once when another process wrote meanwhile.
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { migrate } from './migrations.js';

export const BUSY_TIMEOUT_MS = 10_000;

function isBusy(err) {
  return typeof err?.code === 'string' && /^SQLITE_BUSY|^SQLITE_LOCKED/.test(err.code);
}

// SQLite skips its busy handler where waiting could deadlock (a reader asking
// for the write lock, a journal-mode switch), so those steps retry here.
export function retryWhileBusy(work, timeoutMs = BUSY_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (;;) {
    try {
      return work();
    } catch (err) {
      if (!isBusy(err) || Date.now() >= deadline) throw err;
      Atomics.wait(pause, 0, 0, 50);
    }
  }
}

export function openDatabase(file, { readonly = false } = {}) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const db = new Database(file, { timeout: BUSY_TIMEOUT_MS, readonly });
  try {
    if (!readonly) {
      retryWhileBusy(() => {
        if (db.pragma('journal_mode', { simple: true }) !== 'wal') db.pragma('journal_mode = WAL');
      });
    }
    db.pragma('foreign_keys = ON');
    db.pragma('synchronous = NORMAL');
    const migration = readonly ? null : retryWhileBusy(() => migrate(db));
    return { db, migration };
  } catch (err) {
    db.close();
    throw err;
  }
}
