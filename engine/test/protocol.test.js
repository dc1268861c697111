// The engine as a JSON-RPC peer, raw lines in and lines out: every line that is
// not a message gets an error in one sentence, bad params are -32602, batches
// only where the agreed revision has them, progress only rises, and a long
// batch leaves room for a ping and a cancel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { EngineProcess, engineEnv, startEngine, tempHome } from './helpers/engine.js';
import { progressThrottle } from '../src/tracking/sync.js';

const OWN = '100000001';
const INIT = { protocolVersion: '2025-03-26', capabilities: {}, clientInfo: { name: 'raw', version: '1' } };
const meta = () => ({ progressToken: randomUUID().toUpperCase(), approvalCapability: 'A'.repeat(72) });

// Writes one raw line and resolves with the next reply the engine writes: an
// answer to no pending request of the helper (ids here are texts of their own,
// or null) or a batch's array. Progress notifications are not replies. A line
// left unanswered fails the test instead of hanging it.
async function exchange(engine, line) {
  const before = new Set(engine.notifications);
  const reply = engine.waitForNotification((m) => !before.has(m) && (Array.isArray(m) || m.method === undefined));
  engine.child.stdin.write(`${line}\n`);
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no reply within 30 s to: ${line.slice(0, 120)}`)), 30_000);
  });
  try {
    return await Promise.race([reply, deadline]);
  } finally {
    clearTimeout(timer);
  }
}

const ping = (id) => JSON.stringify({ jsonrpc: '2.0', id, method: 'ping' });

// A line that gets no reply: the ping written after it is answered first.
async function assertNoReply(engine, line, label) {
  engine.child.stdin.write(`${line}\n`);
  const id = `after-${randomUUID()}`;
  const reply = await exchange(engine, ping(id));
  assert.equal(reply.id, id, `${label}: no reply of its own`);
}

function assertError(reply, id, code, pattern, label) {
  assert.equal(reply.jsonrpc, '2.0', label);
  assert.equal(reply.id, id, label);
  assert.equal(reply.error?.code, code, `${label}: ${JSON.stringify(reply)}`);
  assert.match(reply.error.message, pattern, label);
  assert.doesNotMatch(reply.error.message, /\n/, `${label}: one line`);
  assert.equal(reply.result, undefined, label);
}

const call = (id, params) => JSON.stringify({ jsonrpc: '2.0', id, method: 'tools/call', params });

test('lines that are not valid requests get a JSON-RPC error, and the session goes on', async (t) => {
  const { engine } = await startEngine(t);
  const rows = [
    ['not JSON', 'this is not JSON', -32700, null, /^Parse error: the line is not valid JSON\.$/],
    ['JSON cut short', '{"jsonrpc":"2.0","id":"r0","method":"ping"', -32700, null, /^Parse error/],
    ['an empty object', '{}', -32600, null, /"jsonrpc" member must be "2\.0"/],
    ['a bare number', '5', -32600, null, /must be a JSON object/],
    ['jsonrpc 1.0 without an id', '{"jsonrpc":"1.0","method":"ping"}', -32600, null, /"jsonrpc" member must be "2\.0"/],
    ['jsonrpc 1.0 with a readable id', '{"jsonrpc":"1.0","id":"r1","method":"ping"}', -32600, 'r1', /"jsonrpc"/],
    ['a null id', '{"jsonrpc":"2.0","id":null,"method":"ping"}', -32600, null, /"id" member must not be null/],
    ['a fractional id', '{"jsonrpc":"2.0","id":1.5,"method":"ping"}', -32600, null, /"id" member must be text or a whole number/],
    ['an object id', '{"jsonrpc":"2.0","id":{"n":1},"method":"ping"}', -32600, null, /"id" member must be text or a whole number/],
    ['an id above 2^53', '{"jsonrpc":"2.0","id":9007199254740993,"method":"ping"}', -32600, null, /below 2\^53/],
    ['a numeric method', '{"jsonrpc":"2.0","id":"r2","method":5}', -32600, 'r2', /"method" member must be text/],
    ['params that are no structure', '{"jsonrpc":"2.0","id":"r3","method":"ping","params":"x"}', -32600, 'r3', /"params" member must be an object/],
    ['neither request nor response', '{"jsonrpc":"2.0","id":"r4"}', -32600, 'r4', /no "method"/],
    ['initialize without protocolVersion', JSON.stringify({ jsonrpc: '2.0', id: 'p1', method: 'initialize', params: { capabilities: {}, clientInfo: { name: 'x', version: '1' } } }),
      -32602, 'p1', /^Invalid params: the initialize request's "protocolVersion" is missing\.$/],
    ['initialize without clientInfo', JSON.stringify({ jsonrpc: '2.0', id: 'p2', method: 'initialize', params: { protocolVersion: '2025-06-18', capabilities: {} } }),
      -32602, 'p2', /"clientInfo" is missing/],
    ['initialize with a numeric client name', JSON.stringify({ jsonrpc: '2.0', id: 'p3', method: 'initialize', params: { ...INIT, clientInfo: { name: 7, version: '1' } } }),
      -32602, 'p3', /"clientInfo\.name" must be text/],
    ['tools/call without name', call('p4', { arguments: {} }), -32602, 'p4', /the tools\/call request's "name" is missing/],
    ['tools/call with a numeric name', call('p5', { name: 5 }), -32602, 'p5', /"name" must be text/],
    ['tools/call with a list for arguments', call('p6', { name: 'watch_list', arguments: [1] }), -32602, 'p6', /"arguments" must be an object/],
    ['tools/call with text for arguments', call('p7', { name: 'watch_list', arguments: 'all' }), -32602, 'p7', /"arguments" must be an object/],
    ['tools/call with an object progress token', call('p8', { name: 'watch_list', _meta: { progressToken: {} } }), -32602, 'p8', /"_meta\.progressToken" must be text or a number/],
    ['tools/list with a numeric cursor', '{"jsonrpc":"2.0","id":"p9","method":"tools/list","params":{"cursor":5}}', -32602, 'p9', /the tools\/list request's "cursor" must be text/],
    ['a request given a list of params', '{"jsonrpc":"2.0","id":"p10","method":"ping","params":[]}', -32602, 'p10', /params must be an object/],
    ['a method this engine lacks', '{"jsonrpc":"2.0","id":"m1","method":"resources/list"}', -32601, 'm1', /Method not found/],
    ['a batch in revision 2025-06-18', `[${ping('b1')}]`, -32600, null, /protocol version 2025-06-18 has no batches; send one message per line/],
  ];
  for (const [label, line, code, id, pattern] of rows) {
    assertError(await exchange(engine, line), id, code, pattern, label);
  }

  for (const [label, line] of [
    ['a notification the engine does not know', '{"jsonrpc":"2.0","method":"notifications/unknown"}'],
    ['a response to nothing asked', '{"jsonrpc":"2.0","id":"x1","result":{}}'],
    ['a response with both result and error', '{"jsonrpc":"2.0","id":"x2","result":{},"error":{"code":1,"message":"m"}}'],
    ['a line of blanks', '   \t'],
  ]) {
    await assertNoReply(engine, line, label);
  }

  // Members JSON-RPC doesn't name, or null params, are no reason to refuse a request.
  assert.deepEqual(await exchange(engine, JSON.stringify({ jsonrpc: '2.0', id: 'e1', method: 'ping', trace: 'abc' })), { jsonrpc: '2.0', id: 'e1', result: {} });
  assert.equal((await exchange(engine, JSON.stringify({ jsonrpc: '2.0', id: 'e2', method: 'tools/list', params: null }))).result.tools.length > 0, true);
  assert.deepEqual((await engine.call('watch_list')).value, { keywords: [], apps: [] });
  assert.match(engine.stderr, /refused an input line that is not JSON/);
});

test('in revision 2025-03-26 a batch is answered in one line, once its last request is', async (t) => {
  // Store answers that take long: only a cancel ends the slow call in time.
  const engine = await EngineProcess.start({ env: engineEnv(tempHome(t), { ASO_STORE_FIXTURE_DELAY_MS: '60000' }), handshake: false });
  t.after(() => engine.stop());
  assertError(await exchange(engine, `[${ping('early')}]`), null, -32600, /only after initialize agreed on protocol version 2025-03-26/, 'a batch before initialize');
  const init = await engine.requestRaw('initialize', INIT);
  assert.equal(init.result.protocolVersion, '2025-03-26');
  engine.notify('notifications/initialized');

  const reply = await exchange(engine, JSON.stringify([
    { jsonrpc: '2.0', id: 'b1', method: 'ping' },
    { jsonrpc: '2.0', method: 'notifications/unknown' },
    { jsonrpc: '2.0', id: 'b2', method: 'tools/call', params: { name: 'watch_list', arguments: {} } },
    7,
    { jsonrpc: '2.0', id: 'b3', method: 'tools/call', params: { name: 5 } },
    { jsonrpc: '2.0', id: 'b4', method: 'initialize', params: INIT },
    { jsonrpc: '2.0', id: 'b1', method: 'ping' },
  ]));
  assert.ok(Array.isArray(reply), JSON.stringify(reply));
  const byId = (id) => reply.filter((r) => r.id === id);
  assert.equal(reply.length, 6, 'one answer per request and per bad member; none for the notification');
  assert.deepEqual(byId('b1').filter((r) => r.result).map((r) => r.result), [{}], 'the first b1 is answered');
  assert.match(byId('b1').find((r) => r.error).error.message, /already waiting/, 'the repeated b1 is refused');
  assert.deepEqual(JSON.parse(byId('b2')[0].result.content[0].text), { keywords: [], apps: [] });
  assert.equal(byId('b3')[0].error.code, -32602);
  assert.match(byId('b4')[0].error.message, /initialize must be sent on its own/);
  assert.deepEqual(byId(null).map((r) => r.error.code), [-32600]);

  assertError(await exchange(engine, '[]'), null, -32600, /the batch is empty/, 'an empty batch');
  await assertNoReply(engine, '[{"jsonrpc":"2.0","method":"notifications/unknown"}]', 'a batch of notifications');

  // A cancelled request is never answered, so its batch stops waiting for it.
  const slow = { jsonrpc: '2.0', id: 'c1', method: 'tools/call', params: { name: 'get_app_details', arguments: { app: OWN } } };
  const pending = exchange(engine, JSON.stringify([slow, { jsonrpc: '2.0', id: 'c2', method: 'ping' }]));
  engine.notify('notifications/cancelled', { requestId: 'c1', reason: 'test' });
  assert.deepEqual(await pending, [{ jsonrpc: '2.0', id: 'c2', result: {} }]);
});

test('an id already waiting for its answer is refused on a line of its own too, and free again once answered', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '60000' } });
  engine.child.stdin.write(`${call('d1', { name: 'get_app_details', arguments: { app: OWN } })}\n`);
  assertError(await exchange(engine, ping('d1')), 'd1', -32600, /this id is already waiting for its answer/, 'a second d1');
  engine.notify('notifications/cancelled', { requestId: 'd1', reason: 'test' });
  // Once a later line is answered, the cancel has been taken.
  assert.equal((await exchange(engine, ping('between'))).id, 'between');
  assert.deepEqual(await exchange(engine, ping('d1')), { jsonrpc: '2.0', id: 'd1', result: {} }, 'd1 after its cancel');
  assert.deepEqual(await exchange(engine, ping('d1')), { jsonrpc: '2.0', id: 'd1', result: {} }, 'd1 after its answer');
});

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
