// The calls of the first-run story as the app sends them, over the recorded store answers:
// the keyword ideas with their gap mark and search results, and many calls at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine, waitFor } from './helpers/engine.js';
import { fakeAgent } from './helpers/fake-agent.js';

const OWN = 100000001;
const RIVALS = [300000015, 300000016, 200000002];

const discover = (engine, extra = {}) => engine.call('discover_competitor_keywords', {
  app_id: OWN, competitor_ids: RIVALS, country: 'US', limit: 12, ...extra,
});

test('discover_competitor_keywords: gap marks, confirmed ideas only, and the first search results', async (t) => {
  const { engine } = await startEngine(t);
  const plain = await discover(engine);
  assert.equal(plain.isError, false, plain.text);
  for (const row of plain.value.results) {
    assert.equal(row.is_gap, row.own_position === undefined && row.competitors_found > 0, row.keyword);
    assert.equal(row.top_results, undefined, 'results only when asked for');
  }
  const steps = plain.value.results.find((r) => r.keyword === 'step counter');
  assert.equal(steps.is_gap, true, 'the runners show up for it and the app does not');

  const asked = await discover(engine, { confirmed_only: true, include_results: true });
  assert.equal(asked.isError, false, asked.text);
  // Every recorded search shows a compared app, so confirming keeps the same ideas (their
  // scores may move: the first call recorded what the store suggested).
  assert.deepEqual(asked.value.results.map((r) => r.keyword).sort(),
    plain.value.results.filter((r) => r.competitors_found > 0 || r.own_position !== undefined).map((r) => r.keyword).sort());

  const shown = asked.value.results.find((r) => r.keyword === 'step counter').top_results;
  assert.ok(shown.length > 0 && shown.length <= 3);
  for (const result of shown) {
    assert.ok(Number.isInteger(result.app_id) && typeof result.name === 'string', JSON.stringify(result));
    assert.ok(Array.isArray(result.screenshots) && result.screenshots.length <= 3);
  }
  assert.ok(shown.some((r) => RIVALS.includes(r.app_id)), 'a competitor that shows up for the term is among them');
  assert.ok(!JSON.stringify(asked.value).includes('null'));

  const refused = await discover(engine, { confirmed_only: 'yes' });
  assert.equal(refused.value.error?.code, 'VALIDATION_FAILED');
});

test('the first-run calls with their argument types all answer', async (t) => {
  const { engine } = await startEngine(t);
  const id = String(OWN);
  const ids = RIVALS.map(String);
  const calls = [
    ['get_app_details', { app: id, country: 'US', include_page_data: true }],
    ['search_apps', { keyword: 'step counter', country: 'US', limit: 25 }],
    ['lint_listing', { app_id: id, locale: 'en-US' }],
    ['get_app_reviews', { app_id: id, country: 'US', limit: 100, rating_filter: [1, 2], max_pages: 3 }],
    ['get_app_reviews', { app_id: id, country: 'US', limit: 100, rating_filter: [4, 5], max_pages: 3 }],
    ['get_similar_apps', { app: id, country: 'US', include_inferred: true, max_inferred: 10 }],
    ['compare_keyword_overlap', { app_ids: ids, country: 'US', target_app_id: id }],
    ['discover_competitor_keywords', { app_id: OWN, competitor_ids: RIVALS, country: 'US', limit: 12, confirmed_only: true, include_results: true }],
    ['suggest_metadata', { app_id: OWN, competitor_ids: RIVALS, country: 'US' }],
  ];
  // All at once, as the first run sends them.
  const answers = await Promise.all(calls.map(([name, args]) => engine.call(name, args)));
  answers.forEach((answer, i) => assert.equal(answer.isError, false, `${calls[i][0]}: ${answer.text}`));
  const [details, , , , , , overlap, , suggestion] = answers.map((a) => a.value);
  assert.equal(typeof details.app.name, 'string');
  assert.ok(Array.isArray(overlap.pairs));
  assert.ok(typeof suggestion.rewrite.status === 'string' && typeof suggestion.current === 'object');
});

test('two slow calls run side by side, and a quick one is not held up behind them', async (t) => {
  const agent = fakeAgent(t);
  agent.mode('hang');
  const { engine } = await startEngine(t, { env: agent.env });
  const slow = [engine.nextId(), engine.nextId()];
  const replies = [];
  for (const id of slow) {
    engine.requestRaw('tools/call', { name: 'suggest_metadata', arguments: { app_id: OWN, competitor_ids: RIVALS, country: 'US' } }, id)
      .then(() => replies.push(id));
  }
  // Both calls are waiting on their AI request at the same moment.
  await waitFor(() => agent.calls().filter((c) => c.word === 'ai-complete').length === 2, 'both slow calls to ask the AI');
  const quick = await engine.call('get_app_details', { app: String(OWN), country: 'US' });
  assert.equal(quick.isError, false, quick.text);
  assert.deepEqual(replies, [], 'the slow calls are still running');
  for (const id of slow) engine.notify('notifications/cancelled', { requestId: id, reason: 'time-out' });
  await waitFor(() => (engine.stderr.match(/suggest_metadata cancelled by the client/g) ?? []).length === 2, 'both cancellations');
  assert.deepEqual(await engine.request('ping'), {});
});
