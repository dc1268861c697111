// The user's own reviews (App Store Connect stand-in, or the public feed
// without it) and the AI review analysis through a stand-in helper, each over a
// real engine process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine, waitFor } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { fakeAgent } from './helpers/fake-agent.js';
import { publicKey, connectEnv, OWN } from './helpers/changes-harness.js';

const HABITS = '300000015';

async function connectedEngine(t, options) {
  const asc = await fakeConnect(t, publicKey, options);
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });
  return { asc, engine };
}

test('get_my_reviews reads App Store Connect newest first, with replies, by storefront and answered state', async (t) => {
  const { engine } = await connectedEngine(t);
  const all = (await engine.call('get_my_reviews', { app_id: OWN })).value;
  assert.equal(all.meta.source, 'app_store_connect');
  assert.deepEqual(all.reviews.map((r) => [r.id, r.country, r.reply?.id ?? null]), [
    ['rev-0001', 'US', null], ['rev-0002', 'US', null], ['rev-0003', 'US', 'response-0003'], ['rev-0004', 'DE', null],
  ]);
  assert.deepEqual(all.reviews[2], {
    id: 'rev-0003', rating: 2, title: 'Sync lost my runs', text: 'My runs from last week disappeared after the sync.', author: 'kai',
    date: '2026-02-20T07:05:00-08:00', country: 'US',
    reply: { id: 'response-0003', text: 'Sorry about that! Please write to support@example.com and we will restore them.', state: 'PUBLISHED', date: '2026-02-21T10:00:00-08:00' },
  });
  assert.deepEqual([all.summary.count, all.summary.replied, all.summary.rating_counts], [4, 1, { 1: 1, 2: 1, 3: 0, 4: 1, 5: 1 }]);
  assert.equal(all.summary.theme_counts_heuristic.bugs_crashes, 1);

  const german = (await engine.call('get_my_reviews', { app_id: OWN, country: 'de' })).value;
  assert.deepEqual([german.country, german.reviews.map((r) => r.id)], ['DE', ['rev-0004']]);
  const open = (await engine.call('get_my_reviews', { app_id: OWN, unanswered_only: true })).value;
  assert.deepEqual(open.reviews.map((r) => r.id), ['rev-0001', 'rev-0002', 'rev-0004']);
  assert.ok(open.meta.limitations.includes('Only reviews without a reply are included.'));
});

test('get_my_reviews follows App Store Connect pages up to the limit and says when more are left', async (t) => {
  const many = Array.from({ length: 450 }, (_, i) => ({
    id: `r-${i}`, rating: 1 + (i % 5), title: `T${i}`, body: 'Fine.', createdDate: new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString(), territory: 'USA', response: null,
  }));
  const { engine } = await connectedEngine(t, { reviews: { [OWN]: many } });
  const most = (await engine.call('get_my_reviews', { app_id: OWN, limit: 500 })).value;
  assert.equal(most.reviews.length, 450);
  assert.equal(most.meta.pages_read, 3);
  assert.deepEqual([most.reviews[0].id, most.reviews[449].id], ['r-0', 'r-449'], 'newest first across pages');
  assert.ok(!most.meta.limitations.some((note) => note.includes('holds more')));

  // Cut inside the last page, which names no next one.
  const some = (await engine.call('get_my_reviews', { app_id: OWN, limit: 420 })).value;
  assert.equal(some.reviews.length, 420);
  assert.ok(some.meta.limitations.includes('The list stops at the limit of 420 reviews; App Store Connect holds more.'));
});

test('get_my_reviews without App Store Connect gives the public reviews of the storefront and says so', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('get_my_reviews', { app_id: HABITS, unanswered_only: true });
  assert.equal(isError, false);
  assert.deepEqual([value.meta.source, value.country, value.reviews.length], ['public_review_feed', 'US', 7]);
  assert.match(value.meta.limitations[0], /^App Store Connect is not connected, so these are the public reviews of the US storefront/);
  assert.ok(value.meta.limitations.some((note) => note.startsWith('Whether you replied is not in the public feed')));
});

test('get_my_reviews refuses what it cannot read', async (t) => {
  const { engine } = await connectedEngine(t);
  const cases = [
    [{ app_id: '999999999' }, 'RESOURCE_NOT_FOUND', /isn't in your App Store Connect account/],
    [{ app_id: OWN, country: 'ZZ' }, 'VALIDATION_FAILED', /no territory for the storefront ZZ/],
    [{ app_id: OWN, country: 'USA' }, 'VALIDATION_FAILED', /two-letter storefront code/],
    [{ app_id: OWN, limit: 501 }, 'VALIDATION_FAILED', /"limit"/],
  ];
  for (const [args, code, message] of cases) {
    const { isError, value } = await engine.call('get_my_reviews', args);
    assert.equal(isError, true, JSON.stringify(args));
    assert.equal(value.error.code, code, JSON.stringify(args));
    assert.match(value.error.message, message, JSON.stringify(args));
  }
});

// What the helper prints for a finished analysis (its own format, passed on as it stands).
const ANALYSIS = {
  app_id: 300000015, app_name: 'Runner 6', chunk_count: 1, country: 'US', created_at: '2026-03-02T10:00:00Z', dropped: [],
  findings: [{ count: 2, quote: 'The app crashes every time I open my garden.', review_ids: ['30001', '30004'], severity: 3, title: 'Crashes on open', topic: 'stability', type: 'bug' }],
  fingerprint: 'a'.repeat(64), model: 'test', prompt_version: 2, provider: 'claude · test', review_count: 7,
  sentiment: { label: 'negative', score: -0.4, summary: 'Mostly crashes.' }, topics: [], version_changes: [],
};

async function analysisEngine(t, env = {}) {
  const agent = fakeAgent(t);
  agent.answer(ANALYSIS);
  // Credentials and the approval token are present, so the test shows they stay out of the helper.
  const { engine } = await startEngine(t, { env: { ...agent.env, ...connectEnv('http://127.0.0.1:9'), ASO_APPROVAL_CAPABILITY: 'X'.repeat(72), ...env } });
  return { engine, agent };
}

test('analyze_reviews_ai hands the newest reviews to the helper and answers with its analysis', async (t) => {
  const { engine, agent } = await analysisEngine(t);
  const { isError, value } = await engine.call('analyze_reviews_ai', { app_id: HABITS, country: 'us' });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual(value, ANALYSIS);

  const calls = agent.calls();
  assert.deepEqual(calls.map((c) => c.word), ['analyze-reviews']);
  const input = JSON.parse(calls[0].input);
  assert.deepEqual([input.app_id, input.country, input.app_name, input.reviews.length], [300000015, 'US', 'Runner 6', 7]);
  assert.deepEqual(input.reviews[0], {
    id: '30001', rating: 1, title: 'Crashes constantly', text: 'The app crashes every time I open my garden. Please fix.', version: '2.4', date: '2024-06-09T17:00:00.000Z',
  }, 'the same fields the Reviews screen fingerprints, without the author');
  assert.equal(calls[0].approvalToken, false);
  assert.deepEqual(calls[0].env.filter((name) => name.startsWith('ASO_')), [], 'no credential nor token reaches the helper');
});

test('analyze_reviews_ai checks the storefront before it reads or runs anything', async (t) => {
  const { engine, agent } = await analysisEngine(t);
  for (const country of ['..', 'U1', 'Üs', '/x', 'USA']) {
    const { isError, value } = await engine.call('analyze_reviews_ai', { app_id: HABITS, country });
    assert.equal(isError, true, country);
    assert.equal(value.error.code, 'VALIDATION_FAILED', country);
    assert.match(value.error.message, /two-letter storefront code/, country);
  }
  assert.deepEqual(agent.calls(), []);
});

test('analyze_reviews_ai turns the helper\'s failures into plain errors', async (t) => {
  const { engine, agent } = await analysisEngine(t);
  const cases = [
    ['no AI connected', () => agent.fail('AI_NOT_CONNECTED', 'No AI provider is connected. Open Orvane → Settings → AI and connect one (Claude Code or an API key).'),
      'AUTHENTICATION_REQUIRED', /^No AI provider is connected/],
    ['the AI failed', () => agent.fail('AI_FAILED', "The AI's answer didn't match the expected format: findings"),
      'SERVICE_UNAVAILABLE', /^Your AI connection couldn't analyse the reviews: The AI's answer didn't match/],
    ['an answer that is no JSON', () => agent.mode('garbage'), 'SERVICE_UNAVAILABLE', /^Your AI connection couldn't analyse the reviews/],
    ['JSON that is no analysis', () => agent.answer({ hello: 1 }), 'SERVICE_UNAVAILABLE', /couldn't read/],
  ];
  for (const [label, arrange, code, message] of cases) {
    arrange();
    const { isError, value } = await engine.call('analyze_reviews_ai', { app_id: HABITS, country: 'US' });
    assert.equal(isError, true, label);
    assert.equal(value.error.code, code, label);
    assert.match(value.error.message, message, label);
  }

  const before = agent.calls().length;
  const empty = (await engine.call('analyze_reviews_ai', { app_id: '123456789', country: 'US' })).value;
  assert.deepEqual([empty.error.code, empty.error.message], ['RESOURCE_NOT_FOUND', 'App 123456789 has no reviews in the US storefront to analyse.']);
  assert.equal(agent.calls().length, before, 'no helper run for no reviews');

  const { engine: bare } = await startEngine(t);
  const helperless = (await bare.call('analyze_reviews_ai', { app_id: HABITS })).value;
  assert.equal(helperless.error.code, 'SERVICE_UNAVAILABLE');
  assert.match(helperless.error.message, /runs through Orvane's helper/);
});

test('a cancelled analyze_reviews_ai ends the helper', async (t) => {
  const { engine, agent } = await analysisEngine(t);
  agent.mode('hang');
  const id = engine.nextId();
  let answered = false;
  engine.requestRaw('tools/call', { name: 'analyze_reviews_ai', arguments: { app_id: HABITS, country: 'US' }, _meta: { progressToken: 'P1' } }, id).then(() => { answered = true; });
  const pid = await waitFor(() => agent.ready(), 'the helper to be asked');
  engine.notify('notifications/cancelled', { requestId: id, reason: 'cancelled by user' });
  await waitFor(() => {
    try {
      process.kill(pid, 0);
      return false;
    } catch (err) {
      return err.code === 'ESRCH';
    }
  }, 'the helper to end');
  await waitFor(() => /analyze_reviews_ai cancelled by the client/.test(engine.stderr), 'the cancellation to be seen');
  assert.equal(answered, false, 'a cancelled call gets no reply');
  const progress = engine.notifications.filter((n) => n.method === 'notifications/progress').map((n) => n.params.message);
  assert.deepEqual(progress, ['Reading the reviews', 'Analysing 7 reviews with your AI']);
});
