// Tool failures carry a code the app maps to its own texts, plus a plain
// sentence the user can read as it stands.
import fs from 'node:fs';
import path from 'node:path';

// Every code the engine may answer with, in one file the app's tests read too.
export const ERROR_CODES = new Set(JSON.parse(fs.readFileSync(new URL('./error-codes.json', import.meta.url), 'utf8')).codes);

// Under the test runner an unlisted code is a fault to stop at; in use the
// failure still reaches the user, as ACTION_FAILED.
const REFUSE_UNLISTED = Boolean(process.env.NODE_TEST_CONTEXT);

export class ToolError extends Error {
  constructor(code, message, { hint = '', detail } = {}) {
    let listed = code;
    let why = detail;
    if (!ERROR_CODES.has(code)) {
      if (REFUSE_UNLISTED) throw new TypeError(`error code ${String(code)} is not in error-codes.json`);
      listed = 'ACTION_FAILED';
      why = detail ?? `unlisted error code ${String(code).slice(0, 80)}`;
    }
    super(message);
    this.code = listed;
    this.hint = hint;
    this.detail = why;
  }

  static validation(message, hint = '') {
    return new ToolError('VALIDATION_FAILED', message, { hint });
  }

  static appNotFound(appId, country) {
    const which = appId === undefined ? 'This app' : `App ${appId}`;
    const where = country === undefined ? 'this storefront' : `the ${country} storefront`;
    return new ToolError('APP_NOT_FOUND', `${which} was not found in ${where}: Apple has no app with this ID in this country's App Store.`, {
      hint: 'Check the app ID and the storefront.',
    });
  }

  static cancelled(what = 'The action') {
    return new ToolError('ACTION_CANCELLED', `${what} was cancelled by the user.`);
  }
}

export function isAbort(err) {
  return err?.name === 'AbortError' || err?.code === 'ABORT_ERR';
}

const SQLITE_CODES = [
  [/^SQLITE_BUSY|^SQLITE_LOCKED/, 'DATA_BUSY', 'The database is busy (database is locked) because another Orvane process is using it. Try again in a moment.'],
  [/^SQLITE_FULL/, 'DISK_FULL', 'The disk is full, so Orvane could not save its data. Free some space and try again.'],
  [/^SQLITE_READONLY|^SQLITE_PERM|^SQLITE_CANTOPEN/, 'DATA_NOT_WRITABLE', "Orvane can't write its database (readonly database or unable to open database file). Check the data folder's permissions."],
  [/^SQLITE_CORRUPT|^SQLITE_NOTADB/, 'DATA_DAMAGED', "Orvane's database is damaged (database disk image is malformed or file is not a database)."],
];

const [, , DISK_FULL_TEXT] = SQLITE_CODES.find(([, toolCode]) => toolCode === 'DISK_FULL');

// The folder of this process's databases, whose disk an I/O error is checked against.
let dataFolder = null;

export function setDataFolder(folder) {
  dataFolder = folder;
}

// Less than this left counts as full: SQLite needs 32 KiB for a new -shm file and
// grows its files by pages, so an I/O error this close to the end is the space.
const FULL_BELOW_BYTES = 1024 * 1024;

const statDisk = (folder) => fs.statfsSync(folder);
let probeDisk = statDisk;

// Tests stand in for the disk with a function shaped like fs.statfsSync; none puts
// the real one back.
export function setDiskProbe(probe) {
  probeDisk = probe ?? statDisk;
}

// Whether the disk under `folder` has no room left, by space or by files (a disk
// out of inodes refuses new files while its bytes are free). A folder that could
// not be made yet is judged by the nearest one that exists.
export function diskIsFull(folder = dataFolder) {
  if (!folder) return false;
  let where = path.resolve(folder);
  for (;;) {
    try {
      const disk = probeDisk(where);
      return disk.bavail * disk.bsize < FULL_BELOW_BYTES || (disk.files > 0 && disk.ffree === 0);
    } catch (err) {
      const parent = path.dirname(where);
      if (err?.code !== 'ENOENT' || parent === where) return false;
      where = parent;
    }
  }
}

// Failures SQLite or the system give on a full disk without saying so: an I/O
// error, a file that can't be made (CANTOPEN, as with no inodes left) or a
// -shm file that can't be set up.
const MAYBE_FULL = /^SQLITE_IOERR|^SQLITE_CANTOPEN|^SQLITE_READONLY_(CANTINIT|DIRECTORY)$|^EIO$/;

// Whether `err` comes from a full disk, whether it says so or the disk shows it.
export function isDiskFull(err, folder = dataFolder) {
  const code = typeof err?.code === 'string' ? err.code : '';
  if (/^SQLITE_FULL/.test(code) || code === 'ENOSPC' || code === 'EDQUOT') return true;
  return MAYBE_FULL.test(code) && diskIsFull(folder);
}

// Turns anything thrown by a handler into a ToolError without leaking a stack.
export function toToolError(err) {
  if (err instanceof ToolError) return err;
  const code = typeof err?.code === 'string' ? err.code : '';
  // SQLite's I/O and open errors (creating the -shm file of a WAL database, a new
  // file on a disk with no inodes left) don't say why they failed; a full disk is
  // told by looking at the disk.
  if (/^SQLITE_/.test(code) && isDiskFull(err)) {
    return new ToolError('DISK_FULL', DISK_FULL_TEXT, { detail: String(err.message ?? err) });
  }
  for (const [pattern, toolCode, message] of SQLITE_CODES) {
    if (pattern.test(code)) return new ToolError(toolCode, message, { detail: String(err.message ?? err) });
  }
  if (code === 'ENOSPC' || code === 'EDQUOT' || (code === 'EIO' && isDiskFull(err))) return new ToolError('DISK_FULL', `The disk is full (${code}). Free some space and try again.`);
  if (code === 'EACCES' || code === 'EROFS' || code === 'EPERM') {
    return new ToolError('DATA_NOT_WRITABLE', "Orvane can't write to its data folder. Check the folder's permissions.", { detail: String(err.message ?? err) });
  }
  return new ToolError('ACTION_FAILED', 'Something went wrong in the engine. Try again.', {
    detail: String(err?.message ?? err).slice(0, 500),
  });
}
