// Opening a database file: created on first use, WAL, a busy time-out so a
// second engine process waits instead of failing, then the migrations.
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { migrate } from './migrations.js';

export const BUSY_TIMEOUT_MS = 10_000;

export function openDatabase(file, { readonly = false } = {}) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const db = new Database(file, { timeout: BUSY_TIMEOUT_MS, readonly });
  try {
    if (!readonly) db.pragma('journal_mode = WAL');
    db.pragma('foreign_keys = ON');
    db.pragma('synchronous = NORMAL');
    const migration = readonly ? null : migrate(db);
    return { db, migration };
  } catch (err) {
    db.close();
    throw err;
  }
}
