// The engine as a JSON-RPC peer over pipes: progress only rises, and a long
// batch leaves room for a ping and a cancel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startEngine } from './helpers/engine.js';
import { progressThrottle } from '../src/tracking/sync.js';

const OWN = '100000001';
const meta = () => ({ progressToken: randomUUID().toUpperCase(), approvalCapability: 'A'.repeat(72) });

const progressOf = (engine, token) => engine.notifications
  .filter((n) => n.method === 'notifications/progress' && n.params.progressToken === token)
  .map((n) => n.params);

function assertRising(steps, label) {
  assert.ok(steps.length > 0, `${label}: some progress`);
  for (let i = 1; i < steps.length; i += 1) {
    assert.ok(steps[i].progress > steps[i - 1].progress, `${label}: ${JSON.stringify(steps.map((s) => [s.progress, s.message]))}`);
    assert.equal(steps[i].total, steps[0].total, label);
  }
  assert.ok(steps.at(-1).progress <= steps[0].total, label);
}

test('progress rises with every notification, to the closing message', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '30' } });
  for (const keyword of ['fitness tracker', 'pulse']) await engine.call('watch_add', { kind: 'keyword', keyword, app_id: OWN, country: 'US' });
  const finished = [
    ['analyze_keywords_bulk', { keywords: ['fitness tracker', 'pulse'], country: 'US' }, [[0, 2], [1, 2], [2, 2, 'Analysis finished']]],
    ['watch_sync', { own_app_ids: [OWN], own_country: 'US' }, [[0, 3], [1, 3], [2, 3], [3, 3, 'Sync finished']]],
    ['watch_sync', { own_app_ids: [555], own_country: 'GB' }, [[0, 1], [1, 1, 'Sync finished']]],
  ];
  for (const [name, args, expected] of finished) {
    const m = meta();
    assert.equal((await engine.call(name, args, m)).isError, false, name);
    const steps = progressOf(engine, m.progressToken);
    assertRising(steps, name);
    assert.deepEqual(steps.map((s, i) => (i === steps.length - 1 ? [s.progress, s.total, s.message] : [s.progress, s.total])), expected, name);
  }

  for (let i = 0; i < 20; i += 1) await engine.call('watch_add', { kind: 'keyword', keyword: `word ${i}`, app_id: OWN, country: 'US' });
  const stopped = [
    ['analyze_keywords_bulk', { keywords: Array.from({ length: 20 }, (_, i) => `term ${i}`), country: 'US' }],
    ['watch_sync', { own_app_ids: [OWN], own_country: 'US' }],
  ];
  for (const [name, args] of stopped) {
    const m = meta();
    const batchId = `batch-${randomUUID()}`;
    const running = engine.call(name, { ...args, batch_id: batchId }, m);
    await engine.waitForNotification((n) => n.params?.progressToken === m.progressToken && n.params.progress >= 2);
    assert.equal((await engine.call('cancel_batch', { batch_id: batchId })).value.cancelled, true, name);
    assert.equal((await running).value.cancelled, true, name);
    assertRising(progressOf(engine, m.progressToken), `${name}, cancelled`);
  }
});

test('the progress throttle leaves the last count to the closing report, and never repeats one', () => {
  const run = (total, steps, finish) => {
    const sent = [];
    const progress = progressThrottle((done, of, message) => sent.push([done, of, message]), total);
    progress.step(0, 'start', true);
    for (const done of steps) progress.step(done, `item ${done}`);
    progress.finish(...finish);
    return sent;
  };
  assert.deepEqual(run(2, [1, 2], [2, 'finished']), [[0, 2, 'start'], [1, 2, 'item 1'], [2, 2, 'finished']]);
  assert.deepEqual(run(3, [1, 2, 3], [3, 'finished']).map(([done]) => done), [0, 1, 2, 3]);
  assert.deepEqual(run(3, [1, 2], [2, 'stopped']), [[0, 3, 'start'], [1, 3, 'item 1'], [2, 3, 'item 2']], 'a stop at a count already sent says nothing more');
  assert.deepEqual(run(0, [], [0, 'finished']), [[0, 0, 'finished']], 'nothing to do: the closing report alone');
});

test('a ping and a cancel_batch are answered while a 200-keyword batch runs', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('watch_list');
  const keywords = Array.from({ length: 200 }, (_, i) => `busy keyword ${i}`);
  const m = meta();
  const batchId = engine.nextId();
  const running = engine.requestRaw('tools/call', { name: 'analyze_keywords_bulk', arguments: { keywords, country: 'US', batch_id: 'busy' }, _meta: m }, batchId);
  await engine.waitForNotification((n) => n.params?.progressToken === m.progressToken);
  const pingId = engine.nextId();
  await engine.requestRaw('ping', {}, pingId);
  const cancel = await engine.call('cancel_batch', { batch_id: 'busy' });
  const answer = JSON.parse((await running).result.content[0].text);

  // Output order is the engine's own: the ping's answer went out before the batch's.
  const at = (id) => engine.lines.findIndex((line) => JSON.parse(line).id === id);
  assert.ok(at(pingId) < at(batchId), 'the ping was answered before the batch ended');
  assert.equal(cancel.value.cancelled, true, 'the cancel found the batch running');
  assert.equal(answer.cancelled, true);
  assert.ok(answer.keywords.length < 200, `finished ${answer.keywords.length}`);
});
