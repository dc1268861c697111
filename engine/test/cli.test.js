// The command-line script as the app and the agent run it: exact environment,
// exit status, and what it prints.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { ENGINE_ROOT, NODE, engineEnv, runCli, startEngine, tempHome } from './helpers/engine.js';
import { LATEST_VERSION } from '../src/db/migrations.js';

function userVersion(file) {
  const db = new Database(file, { readonly: true });
  try {
    return db.pragma('user_version', { simple: true });
  } finally {
    db.close();
  }
}

test('migrate creates and upgrades the shared and the per-app database, idempotently', (t) => {
  const home = tempHome(t);
  for (const entry of ['dist/cli.js', 'cli.mjs']) {
    const shared = runCli(['migrate'], engineEnv(home), { entry });
    assert.equal(shared.status, 0, shared.stdout + shared.stderr);
    assert.equal(userVersion(path.join(home, 'aso.db')), LATEST_VERSION);

    const app = runCli(['migrate'], engineEnv(home, { ASO_WORKSPACE_APP_ID: '12', ASO_LOG: 'silent', ASO_BACKGROUND: '1' }), { entry });
    assert.equal(app.status, 0);
    assert.equal(app.stdout, '', 'silent runs print nothing on success');
    assert.equal(userVersion(path.join(home, 'apps', '12', 'aso.db')), LATEST_VERSION);
  }
});

test('migrate failures print one JSON object with the reason and exit non-zero', (t) => {
  const home = tempHome(t);
  const cases = [
    ['data directory is a file', () => { const f = path.join(home, 'file'); fs.writeFileSync(f, 'x'); return engineEnv(f); }, /could not migrate/],
    ['damaged database', () => { const d = path.join(home, 'damaged'); fs.mkdirSync(d); fs.writeFileSync(path.join(d, 'aso.db'), 'this is not sqlite at all, just text. '.repeat(200)); return engineEnv(d); }, /file is not a database/],
    ['workspace id with a path in it', () => engineEnv(home, { ASO_WORKSPACE_APP_ID: '../../etc' }), /ASO_WORKSPACE_APP_ID must be an App Store app id/],
  ];
  for (const [label, makeEnv, pattern] of cases) {
    const run = runCli(['migrate'], makeEnv());
    assert.notEqual(run.status, 0, label);
    const printed = JSON.parse(run.stdout);
    assert.deepEqual(Object.keys(printed), ['error'], label);
    assert.match(printed.error, pattern, label);
  }
  assert.equal(fs.existsSync(path.join(home, 'etc')), false);
});

test('migrate waits for another process that holds the database', async (t) => {
  const home = tempHome(t);
  const file = path.join(home, 'aso.db');
  const holder = new Database(file);
  holder.exec('CREATE TABLE held (x); BEGIN IMMEDIATE; INSERT INTO held VALUES (1);');
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'dist/cli.js'), 'migrate'], { env: engineEnv(home) });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  await new Promise((resolve) => setTimeout(resolve, 700));
  holder.exec('COMMIT');
  holder.close();
  assert.equal(await exited, 0, out);
  assert.equal(userVersion(file), LATEST_VERSION);
});

test('workflows tick accepts both spellings; unknown commands fail', (t) => {
  const home = tempHome(t);
  const env = engineEnv(home, { ASO_WORKSPACE_APP_ID: '7', ASO_LOG: 'silent', ASO_BACKGROUND: '1' });
  for (const words of [['workflows', 'tick'], ['workflow', 'tick']]) {
    const run = runCli(words, env);
    assert.equal(run.status, 0, words.join(' '));
    assert.match(run.stdout, /^workflows tick: 0 due/);
  }
  assert.ok(fs.existsSync(path.join(home, 'apps', '7', 'aso.db')));
  for (const words of [[], ['workflows'], ['workflows', 'tock'], ['frobnicate']]) {
    const run = runCli(words, env);
    assert.equal(run.status, 2, words.join(' '));
    assert.match(run.stderr, /usage/);
  }
});

test('sync checks the workspace app across its storefronts and continues the rank history', async (t) => {
  const home = tempHome(t);
  const workspace = { ASO_WORKSPACE_APP_ID: '100000001' };
  const { engine } = await startEngine(t, { home, env: workspace });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'fitness tracker', app_id: '100000001', country: 'US' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '100000001', country: 'GB' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'other app keyword', app_id: '5', country: 'US' });
  await engine.call('track_keyword', { keyword: 'fitness tracker', app_id: '100000001', country: 'US' });
  await engine.stop();

  const run = runCli(['sync'], engineEnv(home, { ...workspace, ASO_LOG: 'silent', ASO_BACKGROUND: '1' }));
  assert.equal(run.status, 0, run.stdout);
  assert.match(run.stdout, /^sync: 2 keywords and 0 apps checked, 0 failed, 1 changes$/m);

  const { engine: after } = await startEngine(t, { home, env: workspace });
  const history = (await after.call('get_keyword_history', { keyword: 'fitness tracker', app_id: '100000001', country: 'US' })).value;
  assert.deepEqual(history.series[0].points.map((p) => p.position), [4, 3], 'the fixture sequence carried on across processes');
  const gb = (await after.call('get_keyword_history', { keyword: 'pulse', app_id: '100000001', country: 'GB' })).value;
  assert.equal(gb.series[0].points.length, 1);
});

test('sync exits non-zero when the store cannot be reached at all', async (t) => {
  const home = tempHome(t);
  const workspace = { ASO_WORKSPACE_APP_ID: '100000001' };
  const { engine } = await startEngine(t, { home, env: workspace });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '100000001', country: 'US' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'fitness tracker', app_id: '100000001', country: 'US' });
  await engine.stop();

  const offline = { ...engineEnv(home, workspace), ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: 'http://127.0.0.1:9', ASO_STORE_TIMEOUT_MS: '30000' };
  const run = runCli(['sync'], offline);
  assert.equal(run.status, 1);
  assert.match(run.stdout, /0 keywords and 0 apps checked, 2 failed/);
  assert.match(run.stdout, /Couldn't reach the App Store/);
});

// A disk out of space or out of inodes makes SQLite fail to open its file
// (CANTOPEN, "unable to open database file"), which alone reads as a permissions
// fault. The disk is stood in for; the failure is SQLite's own, on a database path
// that is a folder.
test('each command names a full disk as one, by space or by inodes', async (t) => {
  const { runCli: runInProcess } = await import('../src/cli.js');
  const { setDiskProbe } = await import('../src/errors.js');
  t.after(() => setDiskProbe(null));
  const disks = {
    'no inodes left': { bsize: 4096, bavail: 1_000_000, files: 65536, ffree: 0 },
    'no space left': { bsize: 4096, bavail: 3, files: 65536, ffree: 60000 },
    room: { bsize: 4096, bavail: 1_000_000, files: 65536, ffree: 60000 },
  };
  for (const words of [['migrate'], ['workflows', 'tick'], ['sync']]) {
    for (const [disk, stat] of Object.entries(disks)) {
      const label = `${words.join(' ')}, ${disk}`;
      const home = tempHome(t);
      fs.mkdirSync(path.join(home, 'apps', '7', 'aso.db'), { recursive: true });
      const asked = [];
      setDiskProbe((folder) => { asked.push(folder); return stat; });
      let out = '';
      const status = await runInProcess(words, {
        env: engineEnv(home, { ASO_WORKSPACE_APP_ID: '7', ASO_LOG: 'silent', ASO_BACKGROUND: '1' }),
        stdout: { write: (text) => { out += text; } },
      });
      assert.equal(status, 1, label);
      const { error } = JSON.parse(out);
      if (disk === 'room') {
        assert.doesNotMatch(error, /disk full/, label);
        assert.match(error, /unable to open database file/, label);
      } else {
        assert.match(error, /^(could not migrate|workflows tick failed|sync failed): disk full \(unable to open database file\)$/, label);
        assert.ok(asked.includes(path.join(home, 'apps', '7')), `${label}: the data folder's disk is the one looked at (${asked})`);
      }
    }
  }
});
