// Schema versions and several engine processes on one database file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import Database from 'better-sqlite3';
import { ENGINE_ROOT, NODE, engineEnv, runCli, startEngine, tempHome, waitFor } from './helpers/engine.js';
import { openDatabase, retryWhileBusy } from '../src/db/database.js';
import { LATEST_VERSION } from '../src/db/migrations.js';

function migrateProcess(home) {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'dist/cli.js'), 'migrate'], { env: engineEnv(home) });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  return new Promise((resolve) => child.on('exit', (code) => resolve({ code, out })));
}

test('migrations started at once by several processes all succeed, applied once', async (t) => {
  const home = tempHome(t);
  const runs = await Promise.all(Array.from({ length: 5 }, () => migrateProcess(home)));
  for (const run of runs) assert.equal(run.code, 0, run.out);
  assert.equal(runs.filter((r) => /schema 0 -> /.test(r.out)).length, 1, 'exactly one process applied the steps');
  const db = new Database(path.join(home, 'aso.db'), { readonly: true });
  assert.equal(db.pragma('user_version', { simple: true }), LATEST_VERSION);
  assert.equal(db.pragma('journal_mode', { simple: true }), 'wal');
  db.close();
});

test('a running server and a migration share the file', async (t) => {
  const { engine, home } = await startEngine(t);
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '100000001', country: 'US' });
  const run = await migrateProcess(home);
  assert.equal(run.code, 0, run.out);
  const writes = await Promise.all([
    engine.call('watch_add', { kind: 'keyword', keyword: 'while migrating', app_id: '100000001', country: 'US' }),
    migrateProcess(home),
  ]);
  assert.equal(writes[0].isError, false);
  assert.equal(writes[1].code, 0);
  assert.equal((await engine.call('watch_list')).value.keywords.length, 2);
});

test('a database from a newer engine is left as it is', async (t) => {
  const file = path.join(tempHome(t), 'aso.db');
  (await openDatabase(file)).db.close();
  const newer = new Database(file);
  newer.pragma(`user_version = ${LATEST_VERSION + 3}`);
  newer.close();
  const { db, migration } = await openDatabase(file);
  assert.deepEqual(migration, { from: LATEST_VERSION + 3, to: LATEST_VERSION + 3 });
  db.close();
});

test('while another process holds the write lock, a write waits and the engine keeps answering', async (t) => {
  const { engine, home } = await startEngine(t);
  await engine.call('watch_list'); // the database is open and migrated
  const holder = new Database(path.join(home, 'aso.db'));
  t.after(() => holder.open && holder.close());
  holder.exec('BEGIN IMMEDIATE');

  let answered = false;
  const waiting = engine.call('watch_add', { kind: 'keyword', keyword: 'held', app_id: '100000001', country: 'US' })
    .then((result) => { answered = true; return result; });
  const givenUp = engine.nextId();
  let givenUpAnswered = false;
  engine.requestRaw('tools/call', { name: 'watch_add', arguments: { kind: 'keyword', keyword: 'given up', app_id: '100000001' } }, givenUp)
    .then(() => { givenUpAnswered = true; });
  for (let i = 0; i < 3; i += 1) {
    const { tools } = await engine.request('tools/list', {});
    assert.ok(tools.length > 0);
    assert.equal(answered, false, 'the write waits for the lock');
  }
  engine.notify('notifications/cancelled', { requestId: givenUp, reason: 'cancelled by user' });
  await waitFor(() => /watch_add cancelled by the client/.test(engine.stderr), 'the waiting call to see its cancellation');
  assert.equal(answered, false);

  holder.exec('ROLLBACK');
  holder.close();
  const result = await waiting;
  assert.equal(result.isError, false, result.text);
  assert.equal(result.value.added, true);
  const { keywords } = (await engine.call('watch_list')).value;
  assert.deepEqual(keywords.map((k) => k.keyword), ['held'], 'the cancelled call wrote nothing');
  assert.equal(givenUpAnswered, false, 'a cancelled call gets no reply');
});

test('a busy step is tried again until the lock goes, the deadline passes or the caller gives up', async (t) => {
  const file = path.join(tempHome(t), 'aso.db');
  const { db } = await openDatabase(file);
  const holder = new Database(file);
  t.after(() => {
    db.close();
    holder.close();
  });
  const insert = db.prepare("INSERT INTO sync_events (created_at, type, country, subject) VALUES ('t', 'x', 'US', 's')");

  holder.exec('BEGIN IMMEDIATE');
  let attempts = 0;
  const done = await retryWhileBusy(() => {
    attempts += 1;
    if (attempts === 3) holder.exec('COMMIT'); // let go between two tries
    return insert.run().changes;
  });
  assert.deepEqual([done, attempts], [1, 3]);

  holder.exec('BEGIN IMMEDIATE');
  await assert.rejects(retryWhileBusy(() => insert.run(), { timeoutMs: 150 }), { code: 'SQLITE_BUSY' });
  const controller = new AbortController();
  const given = retryWhileBusy(() => { setImmediate(() => controller.abort()); return insert.run(); }, { signal: controller.signal });
  await assert.rejects(given, { name: 'AbortError' });
  holder.exec('ROLLBACK');
  assert.equal(db.prepare('SELECT count(*) AS n FROM sync_events').get().n, 1);
});

test('database files are 0600 and their folders 0700 under umask 022', async (t) => {
  const before = process.umask(0o022); // engines and scripts started below inherit it
  t.after(() => process.umask(before));
  const mode = (file) => fs.statSync(file).mode & 0o777;
  const home = tempHome(t);

  const { engine } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: '12' } });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '12', country: 'US' });
  const appDb = path.join(home, 'apps', '12', 'aso.db');
  for (const file of [appDb, `${appDb}-wal`, `${appDb}-shm`]) assert.equal(mode(file).toString(8), '600', file);
  for (const dir of [path.join(home, 'apps'), path.dirname(appDb)]) assert.equal(mode(dir).toString(8), '700', dir);

  const run = runCli(['migrate'], engineEnv(home));
  assert.equal(run.status, 0, run.stdout);
  assert.equal(mode(path.join(home, 'aso.db')).toString(8), '600', 'made by the migration');

  const older = path.join(home, 'older');
  fs.mkdirSync(older, { mode: 0o700 });
  fs.writeFileSync(path.join(older, 'aso.db'), '', { mode: 0o644 });
  assert.equal(runCli(['migrate'], engineEnv(older)).status, 0);
  assert.equal(mode(path.join(older, 'aso.db')).toString(8), '600', 'left readable by an older run');
});

// A small disk of the test's own: a tmpfs, which only root may mount. It is let go
// lazily, so engines that still hold files on it when the test ends don't keep it.
function smallDisk(t, size = '4m', more = '') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-disk-'));
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0700${more}`, 'tmpfs', dir], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    fs.rmSync(dir, { recursive: true, force: true });
    return { dir: null, why: `could not mount a ${size} tmpfs (${(mounted.stderr || mounted.error?.message || '').trim() || `exit ${mounted.status}`}); that needs root` };
  }
  t.after(() => {
    spawnSync('umount', ['-l', dir]);
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { dir };
}

function fillDisk(file) {
  const fd = fs.openSync(file, 'w');
  try {
    for (const size of [1024 * 1024, 4096, 1]) {
      const block = Buffer.alloc(size);
      try {
        for (;;) fs.writeSync(fd, block);
      } catch (err) {
        if (err.code !== 'ENOSPC') throw err;
      }
    }
  } finally {
    fs.closeSync(fd);
  }
}

// After a clean stop the -shm file is gone, and opening the database must make it
// again: SQLite reports that as a plain I/O error.
test('an engine started on a full disk says the disk is full, and works again once there is room', async (t) => {
  const { dir, why } = smallDisk(t);
  if (!dir) {
    t.skip(`a full disk is not tested here: ${why}`);
    return;
  }
  const home = path.join(dir, 'home');
  const first = await startEngine(t, { home });
  assert.equal((await first.engine.call('watch_add', { kind: 'keyword', keyword: 'sleep', app_id: '5' })).isError, false);
  await first.engine.stop();
  assert.equal(fs.existsSync(path.join(home, 'aso.db-shm')), false, 'a clean stop leaves no -shm file');
  const filler = path.join(dir, 'filler');
  fillDisk(filler);

  const { engine } = await startEngine(t, { home });
  for (const [name, args] of [['watch_list', {}], ['watch_add', { kind: 'keyword', keyword: 'rest', app_id: '5' }]]) {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, true, name);
    assert.equal(value.error.code, 'DISK_FULL', name);
    assert.equal(value.error.message, 'The disk is full, so Orvane could not save its data. Free some space and try again.', name);
  }
  fs.rmSync(filler);
  const { value } = await engine.call('watch_list');
  assert.deepEqual(value.keywords.map((k) => k.keyword), ['sleep']);
  await engine.stop();
});

// Takes every free inode of the disk: the bytes stay free, no file can be made.
function useUpInodes(dir) {
  fs.mkdirSync(dir);
  for (let i = 0; ; i += 1) {
    try {
      fs.writeFileSync(path.join(dir, String(i)), '');
    } catch (err) {
      if (err.code !== 'ENOSPC') throw err;
      return;
    }
  }
}

test('an engine on a disk with no inodes left says the disk is full, not that it may not write', async (t) => {
  const { dir, why } = smallDisk(t, '4m', ',nr_inodes=64');
  if (!dir) {
    t.skip(`a disk out of inodes is not tested here: ${why}`);
    return;
  }
  const home = path.join(dir, 'home');
  const first = await startEngine(t, { home });
  assert.equal((await first.engine.call('watch_add', { kind: 'keyword', keyword: 'sleep', app_id: '5' })).isError, false);
  await first.engine.stop();
  const filler = path.join(dir, 'filler');
  useUpInodes(filler);
  assert.ok(fs.statfsSync(dir).bavail > 100, 'the space is still free');

  const { engine } = await startEngine(t, { home });
  const { isError, value } = await engine.call('watch_add', { kind: 'keyword', keyword: 'rest', app_id: '5' });
  assert.equal(isError, true);
  assert.equal(value.error.code, 'DISK_FULL', JSON.stringify(value.error));
  await engine.stop();
  // The command-line script says it in the words the app reads as a full disk.
  for (const [words, extra] of [[['migrate'], { ASO_WORKSPACE_APP_ID: '9' }], [['workflows', 'tick'], {}], [['sync'], {}]]) {
    const run = runCli(words, engineEnv(home, { ...extra, ASO_LOG: 'silent', ASO_BACKGROUND: '1' }));
    assert.equal(run.status, 1, `${words.join(' ')}: ${run.stdout}${run.stderr}`);
    assert.match(JSON.parse(run.stdout).error, /: disk full \(/, words.join(' '));
  }
  fs.rmSync(filler, { recursive: true });
  const { engine: after } = await startEngine(t, { home });
  assert.deepEqual((await after.call('watch_list')).value.keywords.map((k) => k.keyword), ['sleep']);
  await after.stop();
});

// SQLite's own CANTOPEN (here: the database path is a folder) against a stand-in
// disk: full by space or by inodes it is DISK_FULL; with room it stays a write fault.
test('a file SQLite cannot open is a full disk only when the disk is full', async (t) => {
  const { setDataFolder, setDiskProbe, toToolError } = await import('../src/errors.js');
  t.after(() => { setDiskProbe(null); setDataFolder(null); });
  const home = tempHome(t);
  const folder = path.join(home, 'not-made-yet', 'apps');
  let cantOpen;
  try {
    new Database(home).close();
  } catch (err) {
    cantOpen = err;
  }
  assert.equal(cantOpen?.code, 'SQLITE_CANTOPEN');
  setDataFolder(folder);
  const cases = [
    [{ bsize: 4096, bavail: 1e6, files: 1000, ffree: 0 }, 'DISK_FULL'],
    [{ bsize: 4096, bavail: 10, files: 1000, ffree: 900 }, 'DISK_FULL'],
    [{ bsize: 4096, bavail: 1e6, files: 1000, ffree: 900 }, 'DATA_NOT_WRITABLE'],
    [{ bsize: 4096, bavail: 1e6, files: 0, ffree: 0 }, 'DATA_NOT_WRITABLE'], // a disk that counts no inodes
  ];
  for (const [disk, code] of cases) {
    const asked = [];
    setDiskProbe((where) => {
      asked.push(where);
      if (!fs.existsSync(where)) throw Object.assign(new Error('no such folder'), { code: 'ENOENT' });
      return disk;
    });
    assert.equal(toToolError(cantOpen).code, code, JSON.stringify(disk));
    assert.equal(asked.at(-1), home, 'a folder not made yet is judged by the one that holds it');
  }
});
