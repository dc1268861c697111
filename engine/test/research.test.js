// One keyword's analysis and keyword ideas from competitors' listings, over the
// recorded store answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine } from './helpers/engine.js';
import { candidateTerms, termsOf } from '../src/tracking/discover.js';
import { keywordOverlap } from '../src/tools/competitors.js';

test('analyze_keyword: the estimates with labels, and the top apps with their title matches', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('analyze_keyword', { keyword: '  Fitness   Tracker ', country: 'us', top_n: 15 });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.keyword, value.country], ['fitness tracker', 'US']);
  for (const key of ['difficulty_estimate', 'demand_estimate']) {
    assert.ok(Number.isInteger(value[key].score) && typeof value[key].label === 'string', key);
  }
  assert.deepEqual(value.demand_signals.demand_proxy_estimate, value.demand_estimate);
  // The keyword's own suggestions are read: the search field suggests it, which the volume says.
  assert.deepEqual(value.analysis_summary, { confidence: 'medium', results_analyzed: 8 });
  assert.match(value.volume.explanation, /suggested 1st in the search field/);
  assert.equal(typeof value.volume.band, 'string');
  assert.deepEqual(value.apps.map((a) => a.position), [1, 2, 3, 4, 5, 6, 7, 8]);
  const own = value.apps[3];
  assert.deepEqual([own.app_id, own.name, own.title_match], [100000001, 'Pulse Fitness Tracker', 'exact']);
  assert.equal(value.apps[0].title_match, 'none');
  assert.ok(value.apps.every((a) => Number.isInteger(a.app_id) && a.icon.startsWith('https://') && typeof a.rating_count === 'number'));
  assert.ok(!JSON.stringify(value).includes('null'), 'missing values are left out');

  const shorter = (await engine.call('analyze_keyword', { keyword: 'fitness tracker', country: 'US', top_n: 3 })).value;
  assert.deepEqual([shorter.apps.length, shorter.analysis_summary.results_analyzed], [3, 3]);
  const figures = (v) => [v.difficulty_estimate, v.demand_estimate, v.volume, v.opportunity_heuristic];
  assert.deepEqual(figures(shorter), figures(value), 'one estimate, whatever the depth listed');
  const blank = await engine.call('analyze_keyword', { keyword: '   ', country: 'US' });
  assert.match(blank.value.error.message, /keyword is empty/);
});

test('candidate terms: shared words and pairs, brands and filler words left out', () => {
  assert.deepEqual([...termsOf('Track steps, walking distance and the calories.')].sort(),
    ['calories', 'distance', 'steps', 'track', 'track steps', 'walking', 'walking distance']);
  const competitors = [
    { name: 'StrideRun', description: 'StrideRun counts steps. A step counter for walking.' },
    { name: 'Step Pal', description: 'Pedometer and step counter for walking. Step Pal rewards.' },
  ];
  const terms = candidateTerms(competitors, { name: 'Pulse', description: 'Steps.' });
  assert.deepEqual(terms.slice(0, 3), [{ term: 'step counter', mentions: 2 }, { term: 'counter', mentions: 2 }, { term: 'step', mentions: 2 }],
    'most shared first, pairs first; a name word that several listings use is no brand');
  const single = terms.map(({ term }) => term).filter((term) => terms.find((x) => x.term === term).mentions === 1);
  assert.ok(!single.some((term) => /striderun|pal/.test(term)), `brands left out: ${single}`);
  assert.ok(single.includes('pedometer') && single.includes('rewards'));
});

// Each case: the competitors' listings, the own app, terms that must be offered
// and terms that must not.
const PULSE = { name: 'Pulse Fitness Tracker', developer: 'Orvane Test Labs', description: 'Pulse Fitness Tracker helps you move more every day.' };
const TERM_CASES = [
  { name: 'marketing filler is no idea',
    competitors: [{ name: 'Step Pal', developer: 'Pal Co', description: 'Step Pal helps you move more every day. A step counter.' }, { name: 'Walk Log', developer: 'Walker Inc', description: 'Walk Log makes walking easy, every day: a step counter.' }],
    offered: ['step counter', 'walking'], refused: ['day', 'helps', 'move', 'move more', 'makes', 'easy'] },
  { name: 'a compound name is a brand however many listings mention it',
    competitors: [{ name: 'StrideRun', developer: 'Stride Co', description: 'Works with FitDaily. Interval running.' }, { name: 'FitDaily', developer: 'Daily Apps', description: 'Sync with StrideRun. Interval running.' }],
    offered: ['interval running'], refused: ['striderun', 'fitdaily', 'works fitdaily'] },
  { name: 'the maker\'s own words are its brand, unless another maker uses them',
    competitors: [{ name: 'Rival Coach', developer: 'Rival Labs', description: 'Rival coaching plans. Fitness coach.' }, { name: 'Fitness Coach Pro', developer: 'Fitness Co', description: 'Fitness coach for runners.' }],
    offered: ['fitness coach', 'fitness'], refused: ['rival', 'rival coaching', 'rival coach'] },
  { name: 'the own app\'s name and brand are not offered back',
    competitors: [{ name: 'Heart Monitor', developer: 'Beat Ltd', description: 'A heart monitor like Pulse.' }, { name: 'Beat Check', developer: 'Check Apps', description: 'Heart monitor and pulse fitness tracker.' }],
    offered: ['heart monitor'], refused: ['pulse fitness tracker'] },
];

test('candidate terms: filler words and other apps\' brands left out, case by case', () => {
  for (const c of TERM_CASES) {
    const terms = candidateTerms(c.competitors, PULSE).map(({ term }) => term);
    for (const term of c.offered) assert.ok(terms.includes(term), `${c.name}: offers "${term}" (${terms})`);
    for (const term of c.refused) assert.ok(!terms.includes(term), `${c.name}: leaves out "${term}" (${terms})`);
  }
});

test('keyword overlap: gap and shared words hold no other app\'s brand', () => {
  const cases = [
    { name: 'compound names and makers\' names',
      apps: [{ app_id: 1, name: 'Pulse Fitness Tracker', developer: 'Orvane Test Labs' }, { app_id: 2, name: 'StrideRun: Step Counter', developer: 'Stride Co' }, { app_id: 3, name: 'Rival Steps', developer: 'Rival Labs', subtitle: 'Step counter' }],
      gaps: ['counter', 'step', 'steps'], shared: ['counter', 'step'] },
    { name: 'a word a maker shares with other apps stays a word',
      apps: [{ app_id: 1, name: 'Pulse', developer: 'Orvane Test Labs' }, { app_id: 2, name: 'Run Coach', developer: 'Coach Co' }, { app_id: 3, name: 'Coach Me Running', developer: 'Rival Labs' }],
      gaps: ['coach', 'run', 'running'], shared: ['coach'] },
    { name: 'filler in titles',
      apps: [{ app_id: 1, name: 'Pulse', developer: 'Orvane Test Labs' }, { app_id: 2, name: 'Move More Every Day', developer: 'Acme' }],
      gaps: [], shared: [] },
  ];
  for (const c of cases) {
    const overlap = keywordOverlap(c.apps, 1);
    assert.deepEqual(overlap.gap_terms_for_target.map((g) => g.term).sort(), c.gaps, c.name);
    assert.deepEqual(overlap.shared_by_most.map((g) => g.term).sort(), c.shared, c.name);
  }
});

test('discover_competitor_keywords: ideas checked against the store and scored, best first', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('discover_competitor_keywords', { app_id: 100000001, competitor_ids: ['300000015', 300000016, 200000002], country: 'US', limit: 25 });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.competitors_used, value.candidates_checked], [3, 12]);
  assert.equal(value.results.length, 12);
  const scores = value.results.map((r) => r.score);
  assert.deepEqual(scores, [...scores].sort((a, b) => b - a), 'best first');
  assert.ok(value.results.every((r) => Number.isInteger(r.score) && r.score >= 0 && r.score <= 100 && typeof r.keyword === 'string'));
  assert.ok(!value.results.some((r) => r.keyword.includes('striderun')));
  const steps = value.results.find((r) => r.keyword === 'step counter');
  assert.deepEqual([steps.competitor_mentions, steps.competitors_found, steps.best_competitor_position, steps.own_position], [2, 3, 2, undefined],
    'the recorded search has both runners and StrideRun, not your app');
  assert.ok(!JSON.stringify(value).includes('null'));

  const cases = [
    [{ app_id: 100000001, competitor_ids: [1.5] }, /"competitor_ids\[0\]" must be text or a whole number/],
    [{ app_id: 100000001, competitor_ids: ['abc'] }, /"competitor_ids\[0\]" must be an App Store app id/],
    [{ app_id: '100000001', competitor_ids: [] }, /must hold at least 1 item/],
    [{ app_id: '100000001', competitor_ids: ['100000001'] }, /at least one app other than your own/],
    [{ app_id: 'x1', competitor_ids: [300000015] }, /"app_id" must be an App Store app id/],
  ];
  for (const [args, message] of cases) {
    const refused = await engine.call('discover_competitor_keywords', args);
    assert.equal(refused.value.error?.code, 'VALIDATION_FAILED', JSON.stringify(args));
    assert.match(refused.value.error.message, message);
  }
  const unknown = (await engine.call('discover_competitor_keywords', { app_id: 100000001, competitor_ids: [999999991], country: 'US' })).value;
  assert.deepEqual([unknown.results, unknown.competitors_used, unknown.candidates_checked], [[], 0, 0]);
});
