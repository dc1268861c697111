// Schema versions and several engine processes on one database file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import Database from 'better-sqlite3';
import { ENGINE_ROOT, NODE, engineEnv, startEngine, tempHome } from './helpers/engine.js';
import { openDatabase } from '../src/db/database.js';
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

test('a database from a newer engine is left as it is', (t) => {
  const file = path.join(tempHome(t), 'aso.db');
  openDatabase(file).db.close();
  const newer = new Database(file);
  newer.pragma(`user_version = ${LATEST_VERSION + 3}`);
  newer.close();
  const { db, migration } = openDatabase(file);
  assert.deepEqual(migration, { from: LATEST_VERSION + 3, to: LATEST_VERSION + 3 });
  db.close();
});
