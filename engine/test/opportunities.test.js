// Niches and idea validation over the recorded store answers, with a stand-in
// for the app's helper program where the user's AI is asked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FIXTURES, startEngine, tempHome, waitFor } from './helpers/engine.js';
import { readConfig } from '../src/config.js';
import { createContext } from '../src/context.js';
import { FixtureSource } from '../src/store/fixtures.js';
import { buildRegistry } from '../src/tools/index.js';
import { fakeAgent } from './helpers/fake-agent.js';
import { checkTerms, ideaFactors, marketEvidence, nicheScore } from '../src/tools/opportunities.js';

const NOW = Date.parse('2025-06-01T00:00:00Z');
const day = (n) => new Date(NOW - n * 86_400_000).toISOString();

test('market evidence: weak, outdated and new leaders, exact names and prices among the top ten', () => {
  const apps = [
    { app_id: 1, name: 'Sleep Sounds', rating: 4.8, rating_count: 250_000, days_since_update: 30, release_date: day(3000), free: true },
    { app_id: 2, name: 'Old Sleeper', rating: 4.2, rating_count: 40_000, days_since_update: 400, release_date: day(3000), free: false },
    { app_id: 3, name: 'Calm Nights', rating: 3.1, rating_count: 5000, days_since_update: 10, release_date: day(2000), free: true },
    { app_id: 4, name: 'Sleep sounds & noise', rating: 4.6, rating_count: 300, days_since_update: 5, release_date: day(100), free: true },
    { app_id: 5, name: 'Dreamy', rating: 4.9, rating_count: 20, days_since_update: 5, release_date: day(20) },
    ...Array.from({ length: 6 }, (_, i) => ({ app_id: 10 + i, name: `Filler ${i}`, rating: 4.5, rating_count: 2000, days_since_update: 1, free: true })),
  ];
  const evidence = marketEvidence('sleep sounds', apps, NOW);
  assert.equal(evidence.top.length, 10, 'only the top ten count');
  assert.deepEqual(evidence.weak.map((a) => a.app_id), [3, 4, 5], 'few ratings or a low average');
  assert.deepEqual(evidence.outdated.map((a) => a.app_id), [2], 'many ratings and a year without an update');
  assert.deepEqual(evidence.recent.map((a) => a.app_id), [4], 'new this year and gaining ratings; 20 ratings is too few');
  assert.deepEqual([evidence.exact, evidence.free, evidence.paid], [2, 8, 1], 'an app without a price is neither free nor paid');

  assert.equal(nicheScore(60, evidence), Math.round(0.75 * 60 + 25 * 1), 'four weak or outdated leaders fill the gap part');
  assert.equal(nicheScore(60, marketEvidence('x', [], NOW)), 45);
});

test('idea factors: parts without data drop out and the others share their weight', () => {
  const evidence = marketEvidence('focus timer', [
    { app_id: 1, name: 'Focus Timer', rating_count: 900, release_date: day(30) },
    { app_id: 2, name: 'Deep Work', rating_count: 90_000, release_date: day(2000) },
  ], NOW);
  const full = ideaFactors({ demand: 70, difficulty: 40, reviewsSampled: 40, lowStar: 10, evidence });
  assert.deepEqual(full.factors.map((f) => [f.component, f.score, f.status]), [
    ['demand', 70, 'measured'], ['ease', 60, 'measured'], ['complaints', 50, 'measured'],
    ['market_activity', 100, 'measured'], ['differentiation', 50, 'measured'],
  ]);
  assert.equal(full.score, Math.round((0.35 * 70 + 0.25 * 60 + 0.15 * 50 + 0.15 * 100 + 0.10 * 50) * 10) / 10);
  const unsampled = ideaFactors({ demand: 70, difficulty: 40, reviewsSampled: 0, lowStar: 0, evidence });
  assert.deepEqual(unsampled.factors[2], { component: 'complaints', weight: 0.15, score: null, status: 'no_data' });
  assert.equal(unsampled.score, Math.round((0.35 * 70 + 0.25 * 60 + 0.15 * 100 + 0.10 * 50) / 0.85 * 10) / 10);
  const nothing = ideaFactors({ demand: undefined, difficulty: undefined, reviewsSampled: 0, lowStar: 0, evidence: marketEvidence('x', [], NOW) });
  assert.equal(nothing.score, null);
});

test('idea terms: 1 to 8 distinct terms of 2 to 60 UTF-16 units', () => {
  const cases = [
    [['Focus Timer', ' focus  timer ', 'pomodoro'], { terms: ['focus timer', 'pomodoro'] }],
    [['ab'], { terms: ['ab'] }],
    [['x'.repeat(60)], { terms: ['x'.repeat(60)] }],
    [['😀'], { problem: undefined }], // one emoji is two UTF-16 units: long enough
    [[], /no search terms/],
    [['a'], /shorter than 2/],
    [['   '], /empty search term/],
    [['x'.repeat(61)], /longer than 60/],
    [['😀'.repeat(31)], /longer than 60/],
    [Array.from({ length: 9 }, (_, i) => `term ${i}`), /9 different search terms, more than 8/],
    [[...Array.from({ length: 8 }, (_, i) => `term ${i}`), 'TERM 0'], { terms: Array.from({ length: 8 }, (_, i) => `term ${i}`) }],
    [['ok', 7], /not text/],
    ['focus', /not text/],
  ];
  for (const [given, expected] of cases) {
    const checked = checkTerms(given);
    if (expected instanceof RegExp) assert.match(checked.problem ?? '', expected, JSON.stringify(given));
    else if (expected.terms) assert.deepEqual(checked, expected, JSON.stringify(given));
    else assert.equal(checked.problem, undefined, JSON.stringify(given));
  }
});

test('discover_niches: seeds and their suggestions checked, best opportunity first', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('discover_niches', {
    seeds: ['fitness tracker', ' Step  Counter ', 'fitness tracker'], country: 'US', max_keywords: 6, limit: 15, sample_reviews_for_top: 3,
  });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual(value.seeds, ['fitness tracker', 'step counter']);
  assert.equal(value.keywords_checked, 6);
  const keywords = value.niches.map((niche) => niche.keyword);
  assert.deepEqual(keywords.slice().sort(), ['fitness tracker', 'fitness tracker app', 'fitness tracker free', 'step counter', 'step counter free', 'step counter pedometer'].sort(),
    'the seeds and the suggestions for them, taken in turn');
  const scores = value.niches.map((niche) => niche.opportunity_score);
  assert.deepEqual(scores, [...scores].sort((a, b) => b - a));
  for (const niche of value.niches) {
    assert.ok(Number.isInteger(niche.opportunity_score) && niche.opportunity_score >= 0 && niche.opportunity_score <= 100, niche.keyword);
    assert.match(niche.difficulty_label, /^(very_easy|easy|moderate|hard|very_hard)$/);
    assert.equal(typeof niche.demand.proxy_estimate, 'number');
    assert.equal(typeof niche.volume.band, 'string');
    assert.ok(niche.evidence.top_apps.every((app) => Number.isInteger(app.app_id)));
  }
  const fitness = value.niches.find((niche) => niche.keyword === 'fitness tracker');
  assert.deepEqual(fitness.evidence.weak_incumbents.map((a) => a.app_id), [100000001]);
  assert.deepEqual(fitness.evidence.exact_title_matches, 1);
  const steps = value.niches.find((niche) => niche.keyword === 'step counter');
  assert.deepEqual(steps.evidence.review_sample.map((s) => [s.app_id, s.reviews_sampled, s.low_star_reviews]), [[200000003, 0, 0], [300000015, 5, 3], [300000016, 0, 0]],
    'reviews of the top three apps; the low-star ones counted by theme');
  assert.deepEqual(steps.evidence.review_sample[1].theme_counts_heuristic, { bugs_crashes: 1, subscription: 1, data_loss_sync: 1, support: 1 });
  assert.ok(!JSON.stringify(value).includes('null'));

  const narrow = (await engine.call('discover_niches', { seeds: ['fitness tracker', 'step counter'], country: 'US', max_keywords: 2, limit: 1, sample_reviews_for_top: 0 })).value;
  assert.equal(narrow.keywords_checked, 2);
  assert.equal(narrow.niches.length, 1);
  assert.deepEqual(narrow.niches[0].evidence.review_sample, []);

  for (const args of [{ seeds: ['  '] }, { seeds: Array.from({ length: 11 }, (_, i) => `seed ${i}`) }, { seeds: ['sleep'], max_keywords: 0 }]) {
    const refused = await engine.call('discover_niches', { country: 'US', ...args });
    assert.deepEqual([refused.isError, refused.value.error?.code], [true, 'VALIDATION_FAILED'], JSON.stringify(args));
  }
});

test('find_opportunities: search terms scored one by one, best first', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('find_opportunities', { input_kind: 'keywords', seeds: ['Step Counter', 'fitness tracker', 'step counter'], country: 'US' });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.status, value.search_terms, value.failed], ['scored', ['step counter', 'fitness tracker'], []]);
  assert.deepEqual(value.ranked.map((r) => r.seed), ['step counter', 'fitness tracker'], 'best score first');
  for (const result of value.ranked) {
    assert.ok(result.score >= 0 && result.score <= 100, result.seed);
    assert.deepEqual(result.factors.map((f) => f.component), ['demand', 'ease', 'complaints', 'market_activity', 'differentiation']);
    assert.ok(result.evidence.top_apps.length > 0 && result.evidence.top_apps.every((app) => Number.isInteger(app.id)));
    assert.equal(typeof result.evidence.volume.band, 'string');
  }
  const steps = value.ranked[0].evidence;
  assert.deepEqual([steps.reviews_sampled, steps.low_star_reviews, steps.pricing], [5, 3, { free: 3, paid: 1 }]);
  assert.deepEqual(steps.complaint_summary.map((c) => c.low_star_mentions), [1, 1, 1, 1]);
  const fitness = value.ranked[1];
  assert.deepEqual([fitness.confidence, fitness.factors[2].status], ['low', 'no_data'], 'no reviews to sample: complaints have no data');

  // A term the store answers unreadably is listed apart; only when every term fails is the call an error.
  const partial = (await engine.call('find_opportunities', { seeds: ['step counter', 'broken feed'], country: 'US' })).value;
  assert.deepEqual([partial.ranked.map((r) => r.seed), partial.failed.map((f) => f.seed)], [['step counter'], ['broken feed']]);
  assert.match(partial.failed[0].message, /couldn't read/);
  const none = await engine.call('find_opportunities', { seeds: ['broken again'], country: 'US' });
  assert.deepEqual([none.isError, none.value.error?.code], [true, 'SERVICE_UNAVAILABLE']);

  const refused = [
    { input_kind: 'keywords', seeds: ['a'] },
    { input_kind: 'keywords', seeds: Array.from({ length: 9 }, (_, i) => `term ${i}`) },
    { input_kind: 'description', seeds: ['one idea', 'two ideas'] },
    { input_kind: 'description', seeds: [' '] },
    { input_kind: 'description', seeds: ['x'.repeat(2001)] },
    { input_kind: 'description', seeds: ['😀'.repeat(1001)] },
    { input_kind: 'guess', seeds: ['sleep'] },
  ];
  for (const args of refused) {
    const answer = await engine.call('find_opportunities', { country: 'US', ...args });
    assert.deepEqual([answer.isError, answer.value.error?.code], [true, 'VALIDATION_FAILED'], JSON.stringify(args).slice(0, 80));
  }
});

test('find_opportunities from a description: the user\'s AI suggests the terms, which are checked first', async (t) => {
  const agent = fakeAgent(t);
  const { engine } = await startEngine(t, { env: agent.env });
  const ask = (description = 'An app that counts my steps and reminds me to walk') =>
    engine.call('find_opportunities', { input_kind: 'description', seeds: [description], country: 'US' });

  agent.answer({ search_terms: ['Step Counter', 'fitness tracker', 'step counter'] });
  const scored = (await ask()).value;
  assert.deepEqual([scored.status, scored.search_terms, scored.ranked.map((r) => r.seed).sort()],
    ['scored', ['step counter', 'fitness tracker'], ['fitness tracker', 'step counter']]);
  const [selection, completion] = agent.calls();
  assert.deepEqual([selection.word, completion.word], ['ai-selection', 'ai-complete']);
  const request = JSON.parse(completion.input);
  assert.deepEqual(request.selection, { choice: 'claude', model: 'test' }, 'the connection the helper named is asked');
  assert.match(request.prompt, /counts my steps/);
  assert.match(request.prompt, /US/);
  assert.equal(request.schema.type, 'object');
  agent.answer('```json\n{"search_terms": ["pedometer"]}\n```');
  assert.deepEqual((await ask()).value.search_terms, ['pedometer'], 'a fenced answer is read');

  const clarifications = [
    [{ search_terms: [], clarification: 'Who is the app for?' }, /^Who is the app for\?$/],
    [{ search_terms: ['a'] }, /shorter than 2/],
    [{ search_terms: ['x'.repeat(61)] }, /longer than 60/],
    [{ search_terms: Array.from({ length: 9 }, (_, i) => `term ${i}`) }, /more than 8/],
    [{ search_terms: [] }, /no search terms/],
    [{ search_terms: ['ok', 3] }, /not text/],
  ];
  for (const [answer, clarification] of clarifications) {
    agent.answer(answer);
    const { isError, value } = await ask();
    assert.deepEqual([isError, value.status], [false, 'needs_clarification'], JSON.stringify(answer));
    assert.match(value.clarification, clarification);
    assert.equal(value.ranked, undefined, 'nothing is researched');
  }

  const failures = [['error', /Selected AI connection unavailable/], ['garbage', /could not be read/]];
  for (const [mode, message] of failures) {
    agent.mode(mode);
    const { isError, value } = await ask();
    assert.deepEqual([isError, value.error?.code], [true, 'SERVICE_UNAVAILABLE'], mode);
    assert.match(value.error.message, message);
  }
  agent.answer('[1, 2]');
  assert.match((await ask()).value.error.message, /not a JSON object/);
});

test('find_opportunities without a helper program asks for search terms instead', async (t) => {
  for (const env of [{}, { ORVANE_AGENT: 'OrvaneAgent' }]) {
    const { engine } = await startEngine(t, { env });
    const { value } = await engine.call('find_opportunities', { input_kind: 'description', seeds: ['A sleep diary'], country: 'US' });
    assert.equal(value.status, 'needs_clarification', JSON.stringify(env));
    assert.match(value.clarification, /No AI connection/);
  }
});

test('find_opportunities: a cancelled call ends the AI request it is waiting for', async (t) => {
  const agent = fakeAgent(t);
  agent.mode('hang');
  const { engine } = await startEngine(t, { env: agent.env });
  const id = engine.nextId();
  engine.requestRaw('tools/call', { name: 'find_opportunities', arguments: { input_kind: 'description', seeds: ['A sleep diary'], country: 'US' } }, id);
  const pid = await waitFor(() => agent.ready(), 'the helper to be asked');
  engine.notify('notifications/cancelled', { requestId: id, reason: 'test' });
  await waitFor(() => {
    try {
      process.kill(pid, 0);
      return false;
    } catch (err) {
      return err.code === 'ESRCH';
    }
  }, 'the helper to end');
  assert.deepEqual(await engine.request('ping'), {}, 'the engine goes on answering');
});

test('a cancelled research call asks the store nothing more', async (t) => {
  // The recorded store, with every request counted; the caller cancels during the second search.
  const recorded = new FixtureSource(FIXTURES);
  let controller;
  let searches = 0;
  let afterCancel = 0;
  const source = new Proxy(recorded, {
    get(target, name) {
      const value = target[name];
      if (typeof value !== 'function') return value;
      return (...args) => {
        if (controller.signal.aborted) afterCancel += 1;
        if (name === 'search' && ++searches === 2) controller.abort(new Error('cancelled by the client'));
        return value.apply(target, args);
      };
    },
  });
  const home = tempHome(t);
  const ctx = createContext(readConfig({ HOME: home, ASO_HOME: home, ASO_STORE_FIXTURES: FIXTURES, PATH: '/usr/bin:/bin' }), { source });
  t.after(() => ctx.close());
  const registry = buildRegistry();
  const calls = [
    ['discover_niches', { seeds: ['fitness tracker', 'step counter'], country: 'US', max_keywords: 6 }],
    ['find_opportunities', { input_kind: 'keywords', seeds: ['habit tracker', 'sleep sounds', 'budget planner'], country: 'US' }],
  ];
  for (const [name, args] of calls) {
    controller = new AbortController();
    searches = 0;
    afterCancel = 0;
    const run = registry.get(name).handler(args, { ctx, signal: controller.signal });
    await assert.rejects(run, /cancelled by the client/, name);
    assert.equal(searches, 2, `${name}: it got as far as the second search`);
    assert.equal(afterCancel, 0, `${name}: no store request after the cancel`);
  }
});
