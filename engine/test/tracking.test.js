// The watch list, rank checks, history and the watch sync, through the server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import Database from 'better-sqlite3';
import { startEngine, waitFor } from './helpers/engine.js';

const OWN = '100000001';
const meta = () => ({ progressToken: randomUUID().toUpperCase(), approvalCapability: 'A'.repeat(72) });

test('watch_add and watch_remove are idempotent and match keywords without case', async (t) => {
  const { engine } = await startEngine(t);
  const add = (args) => engine.call('watch_add', args).then((r) => r.value);

  assert.equal((await add({ kind: 'keyword', keyword: 'Fitness Tracker', app_id: OWN, country: 'US' })).added, true);
  const again = await add({ kind: 'keyword', keyword: '  fitness   TRACKER ', app_id: Number(OWN), country: 'us' });
  assert.deepEqual([again.added, again.reason, again.keyword], [false, 'already watched', 'Fitness Tracker']);
  await add({ kind: 'keyword', keyword: 'step counter', app_id: OWN });            // no country counts as US
  await add({ kind: 'keyword', keyword: 'step counter', app_id: OWN, country: 'DE' });
  await add({ kind: 'app', app_id: '200000002', country: 'US' });
  assert.equal((await add({ kind: 'app', app_id: 200000002, country: 'US' })).added, false);

  let list = (await engine.call('watch_list')).value;
  assert.deepEqual(list.keywords.map((k) => [k.app_id, k.country, k.keyword]), [
    [100000001, 'US', 'Fitness Tracker'],
    [100000001, 'US', 'step counter'],
    [100000001, 'DE', 'step counter'],
  ]);
  assert.deepEqual(list.apps.map((a) => [a.kind, a.app_id, a.country]), [['app', 200000002, 'US']]);

  const removed = await engine.call('watch_remove', { kind: 'keyword', keyword: 'FITNESS tracker', app_id: OWN, country: 'US' });
  assert.equal(removed.value.removed, true);
  const notWatched = await engine.call('watch_remove', { kind: 'keyword', keyword: 'never added', app_id: OWN, country: 'US' });
  assert.deepEqual([notWatched.isError, notWatched.value.removed], [false, false]);
  await engine.call('watch_remove', { kind: 'app', app_id: '200000002', country: 'US' });

  list = (await engine.call('watch_list')).value;
  assert.deepEqual(list.keywords.map((k) => `${k.country}:${k.keyword}`), ['US:step counter', 'DE:step counter']);
  assert.deepEqual(list.apps, []);
});

test('watched apps carry the name the store gave them', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('get_app_details', { app: '200000003', country: 'US', include_page_data: false });
  await engine.call('watch_add', { kind: 'app', app_id: '200000003', country: 'US' });
  await engine.call('watch_add', { kind: 'app', app_id: '200000002', country: 'US' });
  const { apps } = (await engine.call('watch_list')).value;
  assert.deepEqual(apps.map((a) => a.label ?? null), ['FitDaily', null]);
});

test('track_keyword records a point each check, and ranks move between checks', async (t) => {
  const { engine } = await startEngine(t);
  const track = () => engine.call('track_keyword', { keyword: 'fitness tracker', app_id: OWN, country: 'US' }).then((r) => r.value);

  const first = await track();
  assert.equal(first.position, 4);
  assert.equal(first.results_checked, 8);
  assert.deepEqual(first.top3, ['StrideRun', 'FitDaily', 'Runner 1']);
  assert.equal(first.previous_position, undefined);
  const second = await track();
  assert.deepEqual([second.position, second.previous_position], [3, 4]);

  const unranked = await engine.call('track_keyword', { keyword: 'step counter', app_id: OWN, country: 'US' });
  assert.equal(unranked.value.position, undefined, 'an app outside the results has no position');

  const history = (await engine.call('get_keyword_history', { keyword: 'Fitness Tracker', app_id: OWN, country: 'US', limit: 60 })).value;
  assert.equal(history.series.length, 1);
  assert.equal(history.series[0].app_id, 100000001);
  const points = history.series[0].points;
  assert.deepEqual(points.map((p) => p.position), [4, 3]);
  assert.ok(points.every((p) => !Number.isNaN(Date.parse(p.ts)) && p.results_checked === 8 && p.top3.length === 3));
  assert.ok(points[0].ts <= points[1].ts, 'oldest first');
  const volume = history.volume_by_country.US;
  assert.equal(typeof volume.band, 'string');
  assert.ok(Number.isInteger(volume.score) && volume.score >= 0 && volume.score <= 100);

  const limited = (await engine.call('get_keyword_history', { keyword: 'fitness tracker', app_id: OWN, country: 'US', limit: 1 })).value;
  assert.deepEqual(limited.series[0].points.map((p) => p.position), [3], 'limit keeps the latest points');

  const stepHistory = (await engine.call('get_keyword_history', { keyword: 'step counter', app_id: OWN, country: 'US' })).value;
  assert.deepEqual(Object.keys(stepHistory.series[0].points[0]).sort(), ['results_checked', 'top3', 'ts'], 'no position key when not ranked');

  const never = (await engine.call('get_keyword_history', { keyword: 'unknown words', app_id: OWN, country: 'US' })).value;
  assert.deepEqual(never.series, [{ app_id: 100000001, points: [] }]);
  assert.deepEqual(never.volume_by_country, {});
});

// Past the answer limit the histories come in turns: each answer holds the ones that fit whole
// and names the rest, so following "remaining" reads every history exactly once.
test('get_keyword_history answers what fits and names the rest, each history once', async (t) => {
  const limit = 6000;
  const { engine } = await startEngine(t, { env: { ASO_MAX_RESPONSE_CHARS: String(limit) } });
  const keywords = Array.from({ length: 30 }, (_, i) => `focus idea ${i}`);
  for (let round = 0; round < 3; round += 1) {
    assert.equal((await engine.call('track_keyword', { keywords, app_id: OWN, country: 'US' })).isError, false);
  }
  const single = new Map();
  for (const keyword of keywords) {
    single.set(keyword, (await engine.call('get_keyword_history', { keyword, app_id: OWN, country: 'US' })).value);
  }
  const size = (value) => JSON.stringify(value).length;

  const read = [];
  let asked = keywords;
  let calls = 0;
  while (asked.length > 0) {
    const answer = await engine.call('get_keyword_history', { keywords: asked, app_id: OWN, country: 'US' });
    calls += 1;
    assert.ok(answer.text.length <= limit, `answer ${calls}: ${answer.text.length} characters`);
    const { histories, remaining, meta } = answer.value;
    assert.equal(meta, undefined, 'never cut');
    assert.ok(histories.length > 0);
    assert.deepEqual([...histories.map((h) => h.keyword), ...(remaining ?? [])], asked, 'the answered and the rest are the keywords asked, in order');
    for (const history of histories) {
      assert.deepEqual(history, { ...single.get(history.keyword), keyword: history.keyword });
      assert.equal(history.series[0].points.length, 3);
    }
    if (remaining) {
      // Filled: the next history would not have fitted as well.
      const withNext = { ...answer.value, histories: [...histories, { ...single.get(remaining[0]), keyword: remaining[0] }], remaining: remaining.slice(1) };
      assert.ok(size(withNext) > limit, `answer ${calls} had room for ${remaining[0]}`);
    }
    read.push(...histories.map((h) => h.keyword));
    asked = remaining ?? [];
  }
  assert.deepEqual(read, keywords, 'each history read once');
  const whole = keywords.reduce((sum, k) => sum + size({ ...single.get(k), keyword: k }) + 1, 0);
  assert.ok(calls <= Math.ceil(whole / (limit - 200)) + 1, `${calls} calls for ${whole} characters of histories`);
});

test('get_keyword_history reads many keywords in one call, each as the single form answers it', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('track_keyword', { keyword: 'fitness tracker', app_id: OWN, country: 'US' });
  await engine.call('track_keyword', { keyword: 'step counter', app_id: OWN, country: 'US' });
  const keywords = ['Fitness Tracker', 'step counter', 'unknown words'];
  const many = (await engine.call('get_keyword_history', { keywords, app_id: OWN, country: 'US', limit: 60 })).value;
  assert.deepEqual(many.histories.map((h) => h.keyword), keywords, 'one entry per keyword, in the order asked');
  for (const keyword of keywords) {
    const single = (await engine.call('get_keyword_history', { keyword, app_id: OWN, country: 'US', limit: 60 })).value;
    assert.deepEqual(many.histories.find((h) => h.keyword === keyword), single);
  }
  const none = (await engine.call('get_keyword_history', { keywords: [], app_id: OWN, country: 'US' })).value;
  assert.deepEqual(none.histories, []);

  // A dashboard's whole watch list in one call: far past the other tools' lists, and bounded.
  const set = Array.from({ length: 10_000 }, (_, i) => `keyword ${i}`);
  const whole = (await engine.call('get_keyword_history', { keywords: set, app_id: OWN, country: 'US', limit: 1 })).value;
  assert.equal(whole.histories.length, set.length);
  assert.equal(whole.histories.at(-1).keyword, 'keyword 9999');
  const over = await engine.call('get_keyword_history', { keywords: [...set, 'one more'], app_id: OWN, country: 'US' });
  assert.equal(over.isError, true);
  assert.equal(over.value.error.code, 'VALIDATION_FAILED');

  for (const [args, message] of [
    [{ keywords: ['a', '  '], app_id: OWN }, /empty/],
    [{ keyword: 'a', keywords: ['b'], app_id: OWN }, /not both/],
    [{ app_id: OWN }, /"keyword" is missing/],
  ]) {
    const refused = await engine.call('get_keyword_history', args);
    assert.equal(refused.isError, true);
    assert.match(refused.value.error.message, message);
  }
});

test('watch_add refuses a competitor the store does not know and keeps the list as it was', async (t) => {
  const { engine } = await startEngine(t);
  const unknown = await engine.call('watch_add', { kind: 'app', app_id: '777777777', country: 'US' });
  assert.equal(unknown.isError, true);
  assert.equal(unknown.value.error.code, 'APP_NOT_FOUND');
  assert.match(unknown.value.error.message, /App 777777777 was not found in the US storefront/);
  assert.deepEqual((await engine.call('watch_list')).value.apps, []);

  // Your own app may not be on sale yet: its keywords are tracked whatever the store says.
  const ownKeyword = await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '777777777', country: 'US' });
  assert.equal(ownKeyword.value.added, true);
  const known = await engine.call('watch_add', { kind: 'app', app_id: '200000002', country: 'US' });
  assert.equal(known.value.added, true);
});

test('watch_sync checks the watch list with progress and reports the changes', async (t) => {
  const { engine, home } = await startEngine(t);
  await engine.call('watch_add', { kind: 'keyword', keyword: 'fitness tracker', app_id: OWN, country: 'US' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: OWN, country: 'US' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'fitness tracker', app_id: OWN, country: 'GB' });
  await engine.call('watch_add', { kind: 'app', app_id: '200000002', country: 'US' });
  // An app the store no longer has, watched before it went.
  const db = new Database(path.join(home, 'aso.db'));
  db.prepare("INSERT INTO watch_apps (app_id, country, added_at) VALUES (777777777, 'US', '2025-01-01T00:00:00.000Z')").run();
  db.close();
  await engine.call('track_keyword', { keyword: 'fitness tracker', app_id: OWN, country: 'US' });

  const m = meta();
  const first = await engine.call('watch_sync', { own_app_ids: [100000001], own_country: 'US', batch_id: `sync-${randomUUID()}` }, m);
  assert.equal(first.isError, false);
  assert.equal(first.value.keywords.checked, 2, 'only the storefront asked for');
  assert.deepEqual(first.value.keywords.failed, []);
  assert.equal(first.value.apps.checked, 1);
  assert.deepEqual(first.value.apps.not_found, [{ app_id: 777777777, country: 'US' }]);
  assert.deepEqual(first.value.events, [{
    type: 'keyword_rank_moved', country: 'US', subject: 'fitness tracker', app_id: 100000001, detail: { from: 4, to: 3 },
  }]);

  const progress = engine.notifications.filter((n) => n.method === 'notifications/progress' && n.params.progressToken === m.progressToken);
  assert.ok(progress.length >= 2);
  // Two keywords, two apps, and the search for new competitors around the own app.
  assert.deepEqual([progress[0].params.progress, progress[0].params.total], [0, 5]);
  assert.deepEqual([progress.at(-1).params.progress, progress.at(-1).params.total], [5, 5]);
  for (const { params } of progress) {
    assert.ok(Number.isInteger(params.progress) && Number.isInteger(params.total) && typeof params.message === 'string');
  }

  // The competitor's next recorded answer has a new version.
  const second = await engine.call('watch_sync', { own_app_ids: [100000001], own_country: 'US', batch_id: `sync-${randomUUID()}` }, meta());
  const types = second.value.events.map((e) => e.type).sort();
  assert.deepEqual(types, ['app_version_changed', 'keyword_rank_moved', 'keyword_rank_moved']);
  const version = second.value.events.find((e) => e.type === 'app_version_changed');
  assert.deepEqual([version.subject, version.detail], ['StrideRun', { old: '2.0', new: '2.1' }]);

  const history = (await engine.call('get_keyword_history', { keyword: 'fitness tracker', app_id: OWN, country: 'US' })).value;
  assert.deepEqual(history.series[0].points.map((p) => p.position), [4, 3, 2], 'syncs add to the rank history');
});

test('watch_sync with no own apps and no country syncs the whole watch list', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: OWN, country: 'US' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '100000009', country: 'GB' });
  const { value } = await engine.call('watch_sync', { own_app_ids: [] });
  assert.equal(value.keywords.checked, 2);
  const empty = await engine.call('watch_sync', { own_app_ids: [555], own_country: 'US' });
  assert.deepEqual([empty.value.keywords.checked, empty.value.apps.checked, empty.value.events], [0, 0, []]);
});

test('cancel_batch stops a running sync, which still answers with what it finished', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '60' } });
  for (let i = 0; i < 30; i += 1) await engine.call('watch_add', { kind: 'keyword', keyword: `term ${i}`, app_id: OWN, country: 'US' });
  const batchId = `sync-${randomUUID()}`;
  const m = meta();
  const running = engine.call('watch_sync', { own_app_ids: [100000001], own_country: 'US', batch_id: batchId }, m);
  await engine.waitForNotification((n) => n.params?.progressToken === m.progressToken && n.params.progress >= 1);

  const twice = await engine.call('watch_sync', { own_app_ids: [100000001], batch_id: batchId });
  assert.equal(twice.isError, true);
  assert.match(twice.value.error.message, /batch identifier is already running/);

  const cancel = await engine.call('cancel_batch', { batch_id: batchId });
  assert.equal(cancel.value.cancelled, true);
  const result = await running;
  assert.equal(result.isError, false);
  assert.equal(result.value.cancelled, true);
  assert.ok(result.value.keywords.checked >= 1 && result.value.keywords.checked < 30, `checked ${result.value.keywords.checked}`);

  const unknown = await engine.call('cancel_batch', { batch_id: batchId });
  assert.equal(unknown.value.cancelled, false, 'a finished batch cannot be cancelled');
  const again = await engine.call('watch_sync', { own_app_ids: [100000001], batch_id: batchId });
  assert.equal(again.isError, false, 'the id is free again once the batch ended');
});

test('a sync of more keywords than one write holds records each once, with the place before, and waits out another process\'s lock', async (t) => {
  const { engine, home } = await startEngine(t);
  const keywords = Array.from({ length: 130 }, (_, i) => (i === 95 ? 'Fitness Tracker' : `term ${i}`));
  for (const keyword of keywords) await engine.call('watch_add', { kind: 'keyword', keyword, app_id: OWN, country: 'US' });
  const points = async () => (await engine.call('get_keyword_history', { keywords, app_id: OWN, country: 'US' }))
    .value.histories.map((h) => h.series[0].points.length);

  const holder = new Database(path.join(home, 'aso.db'));
  t.after(() => holder.open && holder.close());
  holder.exec('BEGIN IMMEDIATE');
  const m = meta();
  let answered = false;
  const running = engine.call('watch_sync', { own_app_ids: [OWN], own_country: 'US', batch_id: `sync-${randomUUID()}` }, m)
    .then((result) => { answered = true; return result; });
  // From the first checked keyword on, a write is at most a moment away (a batch is also
  // written when its first check has waited long enough), and it waits on this lock; the
  // lock goes well within the engine's busy deadline, however slowly the checks run.
  await engine.waitForNotification((n) => n.params?.progressToken === m.progressToken && n.params.progress >= 1);
  for (let i = 0; i < 3; i += 1) assert.ok((await engine.request('tools/list', {})).tools.length > 0);
  assert.equal(answered, false, 'nothing is written while the lock is held');
  holder.exec('ROLLBACK');
  holder.close();

  const first = (await running).value;
  assert.deepEqual([first.keywords.checked, first.keywords.failed], [130, []]);
  assert.deepEqual(await points(), keywords.map(() => 1));
  const second = (await engine.call('watch_sync', { own_app_ids: [OWN], own_country: 'US' })).value;
  assert.equal(second.keywords.checked, 130);
  assert.deepEqual(await points(), keywords.map(() => 2));
  const moved = second.events.filter((e) => e.type === 'keyword_rank_moved');
  assert.deepEqual(moved.find((e) => e.subject === 'Fitness Tracker')?.detail, { from: 4, to: 3 }, 'the place before comes from the first sync');
  assert.equal(new Set(moved.map((e) => e.subject)).size, moved.length, 'one move per keyword');
});

test('notifications/cancelled aborts the call: no reply, and the work stops', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '60' } });
  for (let i = 0; i < 30; i += 1) await engine.call('watch_add', { kind: 'keyword', keyword: `word ${i}`, app_id: OWN, country: 'US' });
  const id = engine.nextId();
  const token = randomUUID().toUpperCase();
  let replied = false;
  engine.requestRaw('tools/call', { name: 'watch_sync', arguments: { own_app_ids: [100000001], batch_id: 'sync-x' }, _meta: { progressToken: token } }, id)
    .then(() => { replied = true; });
  await engine.waitForNotification((n) => n.params?.progressToken === token && n.params.progress >= 1);
  engine.notify('notifications/cancelled', { requestId: id, reason: 'cancelled by user' });

  await waitFor(() => /watch_sync cancelled by the client \(op_[^)]+\): cancelled by user/.test(engine.stderr), 'the cancellation in the log');
  assert.doesNotMatch(engine.stderr, /failed/, 'a cancelled call is no failure');
  assert.equal(replied, false);
  const checked = [];
  for (let i = 0; i < 30; i += 1) {
    const { value } = await engine.call('get_keyword_history', { keyword: `word ${i}`, app_id: OWN, country: 'US' });
    checked.push(value.series[0].points.length);
  }
  const total = checked.reduce((a, b) => a + b, 0);
  assert.ok(total >= 1 && total < 30, `points recorded: ${total}`);
  const free = await engine.call('cancel_batch', { batch_id: 'sync-x' });
  assert.equal(free.value.cancelled, false, 'the aborted batch no longer counts as running');
});

test('watch_add and track_keyword take a list of keywords in one call, answered in its order', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('watch_add', { kind: 'keyword', keyword: 'step counter', app_id: OWN, country: 'US' });
  const added = (await engine.call('watch_add', { kind: 'keyword', keywords: ['Fitness Tracker', ' STEP counter '], app_id: OWN, country: 'us' })).value;
  assert.deepEqual([added.kind, added.app_id, added.country], ['keyword', 100000001, 'US']);
  assert.deepEqual(added.keywords, [
    { keyword: 'Fitness Tracker', added: true },
    { keyword: 'step counter', added: false, reason: 'already watched' },
  ]);
  const list = (await engine.call('watch_list')).value;
  assert.deepEqual(list.keywords.map((k) => k.keyword), ['step counter', 'Fitness Tracker']);

  const checked = (await engine.call('track_keyword', { keywords: ['fitness tracker', 'step counter'], app_id: Number(OWN), country: 'US' })).value;
  assert.deepEqual(checked.checks.map((c) => [c.keyword, c.position ?? null]), [['fitness tracker', 4], ['step counter', null]]);
  const history = (await engine.call('get_keyword_history', { keyword: 'fitness tracker', app_id: OWN, country: 'US' })).value;
  assert.equal(history.series[0].points.length, 1, 'the list form records a point like the single form');

  // The single form watches too when asked: added just before its check, once, and kept
  // watched when its check fails, as the list form does.
  const single = [
    ['  Pulse ', 'pulse', true, null],
    ['PULSE', 'pulse', false, null],
    ['broken feed', 'broken feed', true, 'SERVICE_UNAVAILABLE'],
  ];
  for (const [given, stored, added, error] of single) {
    const answer = await engine.call('track_keyword', { keyword: given, watch: true, app_id: OWN, country: 'US' });
    assert.equal(answer.isError, error !== null, `${given}: ${answer.text}`);
    if (error) assert.equal(answer.value.error.code, error, given);
    else assert.deepEqual([answer.value.keyword, answer.value.added, typeof answer.value.ts], [given.trim(), added, 'string'], given);
    const watched = (await engine.call('watch_list')).value.keywords.filter((k) => k.keyword.toLowerCase() === stored);
    assert.equal(watched.length, 1, `${given} is watched once`);
  }
  const plain = (await engine.call('track_keyword', { keyword: 'sleep tracker', app_id: OWN, country: 'US' })).value;
  assert.equal(plain.added, undefined, 'without "watch" nothing is added');
  assert.ok(!(await engine.call('watch_list')).value.keywords.some((k) => k.keyword === 'sleep tracker'));

  for (const [tool, args, message] of [
    ['watch_add', { kind: 'keyword', keyword: 'a', keywords: ['b'], app_id: OWN }, /not both/],
    ['watch_add', { kind: 'app', keywords: ['b'], app_id: OWN }, /goes with kind/],
    ['track_keyword', { app_id: OWN }, /missing/],
  ]) {
    const refused = await engine.call(tool, args);
    assert.equal(refused.isError, true, `${tool} ${JSON.stringify(args)}`);
    assert.match(refused.text, message);
  }
});

// A list is answered as one call per keyword would be: what the single form refuses is that
// keyword's own error, in the single form's words. A keyword over the limit says the limit, as
// the task editor does, however long it is.
test('a keyword refused in a list refuses only itself, in the words of its own call', async (t) => {
  const { engine } = await startEngine(t);
  const refusals = [['blank', '  '], ['long', 'k'.repeat(101)], ['very long', 'k'.repeat(10_000)]];
  const single = {};
  for (const [name, keyword] of refusals) {
    single[name] = JSON.parse((await engine.call('watch_add', { kind: 'keyword', keyword, app_id: OWN, country: 'US' })).text).error;
  }
  const tooLong = { code: 'VALIDATION_FAILED', message: 'A keyword can be at most 100 characters.', hint: '' };
  assert.deepEqual([single.long, single['very long']], [tooLong, tooLong]);
  for (const [name, refused] of refusals) {
    const added = await engine.call('watch_add', { kind: 'keyword', keywords: [`before ${name}`, refused, `after ${name}`], app_id: OWN, country: 'US' });
    assert.equal(added.isError, false, added.text);
    assert.deepEqual(added.value.keywords, [
      { keyword: `before ${name}`, added: true },
      { keyword: refused, added: false, error: single[name] },
    ], name);
  }
  const list = (await engine.call('watch_list')).value;
  assert.deepEqual(list.keywords.map((k) => k.keyword), ['before blank', 'before long', 'before very long']);

  // Plain checks go on past a keyword that fails; each one is reported as it ends.
  const m = meta();
  const checked = await engine.call('track_keyword', { keywords: ['step counter', 'broken feed', ' ', 'pulse'], app_id: OWN, country: 'US' }, m);
  assert.equal(checked.isError, false, checked.text);
  assert.deepEqual(checked.value.checks.map((c) => [c.keyword, c.error?.code ?? null, typeof c.ts]), [
    ['step counter', null, 'string'],
    ['broken feed', 'SERVICE_UNAVAILABLE', 'undefined'],
    [' ', 'VALIDATION_FAILED', 'undefined'],
    ['pulse', null, 'string'],
  ]);
  assert.match(checked.value.checks[2].error.message, /Type a keyword to check/);
  const reports = engine.notifications.filter((n) => n.method === 'notifications/progress' && n.params.progressToken === m.progressToken);
  assert.deepEqual(reports.map((n) => [n.params.progress, n.params.total]), [[1, 4], [2, 4], [3, 4], [4, 4]]);

  // Watching while checking stops at the first keyword that can't be added or checked; a
  // failed check leaves its keyword watched, the ones after it untouched.
  const stopped = await engine.call('track_keyword', { keywords: ['fitness tracker', 'broken again', 'pulse'], watch: true, app_id: OWN, country: 'US' });
  assert.equal(stopped.isError, false, stopped.text);
  assert.deepEqual(stopped.value.checks.map((c) => [c.keyword, c.added, c.error?.code ?? null]), [
    ['fitness tracker', true, null],
    ['broken again', true, 'SERVICE_UNAVAILABLE'],
  ]);
  // What the Track keywords sheet sends.
  const huge = 'k'.repeat(10_000);
  const refusedAdd = await engine.call('track_keyword', { keywords: ['running', huge, 'walking'], watch: true, app_id: OWN, country: 'US' });
  assert.deepEqual(refusedAdd.value.checks.map((c) => [c.keyword, c.error?.message ?? null]), [['running', null], [huge, tooLong.message]]);
  const after = (await engine.call('watch_list')).value;
  assert.deepEqual(after.keywords.map((k) => k.keyword), ['before blank', 'before long', 'before very long', 'fitness tracker', 'broken again', 'running']);
  const history = (await engine.call('get_keyword_history', { keyword: 'running', app_id: OWN, country: 'US' })).value;
  assert.equal(history.series[0].points.length, 1);
});
