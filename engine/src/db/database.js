// Opening a database file: created on first use, WAL, then the migrations.
// SQLite's own busy handler would sleep inside the call and stall the event
// loop (no input read, no cancellation seen), so connections answer "busy" at
// once and the whole step is tried again later on a timer.
// Write transactions elsewhere start IMMEDIATE: a deferred one that reads first
// can fail at once when another process wrote meanwhile.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import Database from 'better-sqlite3';
import { migrate } from './migrations.js';

export const BUSY_TIMEOUT_MS = 10_000;
const FIRST_PAUSE_MS = 25;
const LONGEST_PAUSE_MS = 50;

export function isBusy(err) {
  return typeof err?.code === 'string' && /^SQLITE_BUSY|^SQLITE_LOCKED/.test(err.code);
}

// Runs the synchronous `work` until it gets past another process's lock or the
// deadline passes. `work` must be one statement or one transaction, so a retry
// repeats nothing that already took effect.
export async function retryWhileBusy(work, { signal, timeoutMs = BUSY_TIMEOUT_MS } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (let pause = FIRST_PAUSE_MS; ; pause = Math.min(LONGEST_PAUSE_MS, pause * 2)) {
    signal?.throwIfAborted();
    try {
      return work();
    } catch (err) {
      if (!isBusy(err) || Date.now() >= deadline) throw err;
    }
    // A little jitter keeps processes that collided from retrying in step.
    const wait = Math.min(pause + Math.floor(Math.random() * 10), Math.max(1, deadline - Date.now()));
    await sleep(wait, undefined, { signal });
  }
}

// The data is the user's alone: files 0600 and folders 0700 whatever the umask.
// SQLite gives the -wal and -shm files the mode of the database file; files an
// older run left readable by others are tightened.
function preparePrivateFile(file) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  try {
    const fd = fs.openSync(file, fs.constants.O_RDWR | fs.constants.O_CREAT | fs.constants.O_EXCL, 0o600);
    try {
      fs.fchmodSync(fd, 0o600);
    } finally {
      fs.closeSync(fd);
    }
    return;
  } catch (err) {
    if (err.code !== 'EEXIST') throw err;
  }
  for (const name of [file, `${file}-wal`, `${file}-shm`]) {
    try {
      const { mode } = fs.statSync(name);
      if (mode & 0o077) fs.chmodSync(name, mode & 0o700);
    } catch {
      // Absent, or not ours to change: SQLite reports what matters when it opens.
    }
  }
}

// `setup` prepares the schema: the migrations, unless the file is not one of the data files.
export async function openDatabase(file, { readonly = false, signal, setup = migrate } = {}) {
  if (!readonly) preparePrivateFile(file);
  const db = new Database(file, { timeout: 0, readonly });
  try {
    if (!readonly) {
      await retryWhileBusy(() => {
        if (db.pragma('journal_mode', { simple: true }) !== 'wal') db.pragma('journal_mode = WAL');
      }, { signal });
    }
    db.pragma('foreign_keys = ON');
    db.pragma('synchronous = NORMAL');
    const migration = readonly ? null : await retryWhileBusy(() => setup(db), { signal });
    return { db, migration };
  } catch (err) {
    db.close();
    throw err;
  }
}
