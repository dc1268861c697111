// The tools only the chat's model calls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine } from './helpers/engine.js';

test('show_app_controls names the screen to open, and refuses one the app does not have', async (t) => {
  const { engine } = await startEngine(t);
  for (const feature of ['asc', 'release', 'scheduledTasks', 'ai_clients']) {
    const answer = await engine.call('show_app_controls', { feature }, null);
    assert.equal(answer.isError, false, feature);
    assert.deepEqual(answer.value, { app_controls: { feature } });
  }
  for (const feature of ['ASC', 'billing', '', 3]) {
    const answer = await engine.call('show_app_controls', { feature }, null);
    assert.equal(answer.isError, true, String(feature));
  }
  const missing = await engine.call('show_app_controls', {}, null);
  assert.equal(missing.isError, true);
});
