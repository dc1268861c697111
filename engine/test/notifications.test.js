// The workflow notification queue: offered until acknowledged, per database scope.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import Database from 'better-sqlite3';
import { startEngine, tempHome } from './helpers/engine.js';
import { openDatabase } from '../src/db/database.js';
import { NotificationStore } from '../src/db/notifications.js';

async function enqueue(file, items) {
  const { db } = await openDatabase(file);
  const store = new NotificationStore(db);
  for (const [id, createdAt, title] of items) store.enqueue({ id, title, body: `body of ${id}`, workflowId: 'wf_1' }, createdAt);
  db.close();
}

test('workflow_notifications offers queued items until their ids are acknowledged', async (t) => {
  const home = tempHome(t);
  const now = Date.now();
  const iso = (msAgo) => new Date(now - msAgo).toISOString();
  await enqueue(path.join(home, 'apps', '42', 'aso.db'), [
    ['wfn_b', iso(2000), 'Second'],
    ['wfn_a', iso(3000), 'First'],
    ['42', iso(1000), 'Numbered'],
    ['wfn_old', iso(8 * 86_400_000), 'Too old'],
  ]);
  await enqueue(path.join(home, 'aso.db'), [['wfn_shared', iso(1000), 'Shared']]);

  const { engine } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: '42' } });
  const first = (await engine.call('workflow_notifications', {})).value;
  assert.deepEqual(first.notifications.map((n) => n.id), ['wfn_a', 'wfn_b', '42']);
  assert.deepEqual([first.notifications[0].title, first.notifications[0].body], ['First', 'body of wfn_a']);

  const again = (await engine.call('workflow_notifications', {})).value;
  assert.equal(again.notifications.length, 3, 'nothing is dropped before it is acknowledged');

  const ack = (await engine.call('workflow_notifications', { delivered_ids: ['wfn_a', 42, 'unknown'] })).value;
  assert.equal(ack.acknowledged, 2);
  assert.deepEqual((await engine.call('workflow_notifications', {})).value.notifications.map((n) => n.id), ['wfn_b']);

  const bad = await engine.call('workflow_notifications', { delivered_ids: [true] });
  assert.equal(bad.value.error.code, 'VALIDATION_FAILED');

  const shared = new Database(path.join(home, 'aso.db'), { readonly: true });
  assert.equal(shared.prepare('SELECT delivered_at FROM workflow_notifications').get().delivered_at, null, 'another scope is untouched');
  shared.close();
});
