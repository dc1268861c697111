// The keyword estimates' properties: bounded, monotonic in the signals that
// should raise them, and stable for equal input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  difficulty, demand, volume, opportunity, titleMatch, competitorKeywordScore, keywordAnalysis, keywordFigures, confidence,
  difficultyLabel, demandLabel, volumeBand, hintStrength,
} from '../src/estimates.js';

// A small deterministic generator, so a failing case can be replayed.
function generator(seed) {
  let x = seed >>> 0;
  return () => {
    x = (x * 1664525 + 1013904223) >>> 0;
    return x / 2 ** 32;
  };
}

const NAMES = ['Fitness Tracker Pro', 'Step Counter', 'Pulse', 'Tracker for fitness', 'Run', ''];

function randomApps(next, n) {
  // Missing values are left out, as the store rows leave them out.
  return Array.from({ length: n }, () => {
    const app = { name: NAMES[Math.floor(next() * NAMES.length)] };
    if (next() >= 0.1) app.rating_count = Math.floor(10 ** (next() * 7));
    if (next() >= 0.1) app.rating = Math.round(next() * 50) / 10;
    return app;
  });
}

const apps = (...counts) => counts.map((rating_count, i) => ({ name: `App ${i}`, rating_count, rating: 4 }));

const SCORES = {
  difficulty: (input) => difficulty(input),
  demand: (input) => demand(input),
  volume: (input) => volume({ ...input, demand: demand(input) }).score,
  opportunity: (input) => opportunity({ difficulty: difficulty(input), demand: demand(input) }),
  competitor: (input) => competitorKeywordScore(input),
};

test('every score is a whole number from 0 to 100, for ordinary and extreme input', () => {
  const next = generator(7);
  const inputs = [
    { keyword: '', apps: [] },
    { keyword: 'x', apps: [{}], resultCount: -5, hintRank: 0 },
    { keyword: 'fitness tracker', apps: apps(1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12).map((a) => ({ ...a, name: 'fitness tracker', rating: 9 })), resultCount: 1e9, hintRank: 1 },
    { keyword: 'nan', apps: [{ rating_count: NaN, rating: Infinity, name: 5 }], resultCount: NaN, hintRank: NaN, topN: 0 },
    { competitorsMentioning: 99, competitorsRanked: 99, competitorCount: 0, bestCompetitorPosition: -3, ownPosition: 0, demand: 1e9 },
  ];
  for (let i = 0; i < 200; i += 1) {
    const list = randomApps(next, Math.floor(next() * 30));
    inputs.push({ keyword: 'fitness tracker', apps: list, resultCount: list.length, hintRank: next() < 0.5 ? undefined : 1 + Math.floor(next() * 12), topN: 1 + Math.floor(next() * 15),
      competitorsMentioning: Math.floor(next() * 5), competitorsRanked: Math.floor(next() * 5), competitorCount: 1 + Math.floor(next() * 5), bestCompetitorPosition: next() < 0.3 ? undefined : 1 + Math.floor(next() * 80), ownPosition: next() < 0.5 ? undefined : 1 + Math.floor(next() * 80), demand: Math.floor(next() * 101) });
  }
  for (const input of inputs) {
    for (const [name, f] of Object.entries(SCORES)) {
      const value = f(input);
      assert.ok(Number.isInteger(value) && value >= 0 && value <= 100, `${name} = ${value} for ${JSON.stringify(input)}`);
    }
  }
});

test('each score rises (never falls) with the signals that should raise it', () => {
  const base = { keyword: 'fitness tracker', apps: apps(1000, 500, 200), resultCount: 3, hintRank: 6, topN: 10 };
  const stronger = { ...base, apps: apps(100_000, 500, 200) };
  const lowRated = { ...base, topN: 3, apps: base.apps.map((a) => ({ ...a, rating: 2 })) };
  const better = { ...lowRated, apps: lowRated.apps.map((a, i) => (i === 0 ? { ...a, rating: 4.9 } : a)) };
  const named = { ...base, apps: base.apps.map((a, i) => (i === 0 ? { ...a, name: 'Fitness Tracker – Steps' } : a)) };
  const partly = { ...base, apps: base.apps.map((a, i) => (i === 0 ? { ...a, name: 'Fitness Pal' } : a)) };
  const fuller = { ...base, apps: [...base.apps, ...apps(50, 50)], resultCount: 5 };
  const suggested = { ...base, hintRank: 1 };
  const neverSuggested = { ...base, hintRank: undefined };
  const comp = { competitorsMentioning: 1, competitorsRanked: 1, competitorCount: 4, bestCompetitorPosition: 20, ownPosition: 10, demand: 40 };
  const cases = [
    // [score, what changes, before, after, strictly]
    ['difficulty', 'a top app with more ratings', base, stronger, true],
    ['difficulty', 'a better-rated top app', lowRated, better, true],
    ['difficulty', 'a top app named exactly for the keyword', partly, named, true],
    ['difficulty', 'a top app named partly for it', base, partly, true],
    ['difficulty', 'more results filling the top places', base, fuller, true],
    ['demand', 'a top app with more ratings', base, stronger, true],
    ['demand', 'more results', base, fuller, true],
    ['volume', 'a better suggestion place', base, suggested, true],
    ['volume', 'being suggested at all', neverSuggested, base, true],
    ['volume', 'more demand', base, stronger, true],
    ['opportunity', 'more demand at the same difficulty', { ...base, apps: apps(10, 10, 10) }, { ...base, apps: apps(10, 10, 10), resultCount: 200 }, true],
    ['competitor', 'more competitors mentioning it', comp, { ...comp, competitorsMentioning: 3 }, true],
    ['competitor', 'more competitors ranking for it', comp, { ...comp, competitorsRanked: 3 }, true],
    ['competitor', 'a competitor ranking higher', comp, { ...comp, bestCompetitorPosition: 2 }, true],
    ['competitor', 'more demand', comp, { ...comp, demand: 90 }, true],
    ['competitor', 'your own app ranking lower', comp, { ...comp, ownPosition: 40 }, true],
    ['competitor', 'your own app not ranking', { ...comp, ownPosition: 60 }, { ...comp, ownPosition: undefined }, false],
  ];
  for (const [name, what, before, after, strictly] of cases) {
    const [a, b] = [SCORES[name](before), SCORES[name](after)];
    assert.ok(strictly ? b > a : b >= a, `${name}: ${what} took it from ${a} to ${b}`);
  }
  assert.ok(opportunity({ difficulty: 30, demand: 50 }) > opportunity({ difficulty: 70, demand: 50 }), 'opportunity falls as difficulty rises');
  assert.ok(hintStrength(1) > hintStrength(2) && hintStrength(10) > hintStrength(11) && hintStrength(11) > 0);
});

test('equal input gives equal output, and the input is left as it was', () => {
  const next = generator(11);
  for (let i = 0; i < 50; i += 1) {
    const list = randomApps(next, 12);
    const input = { keyword: 'step counter', apps: list, topN: 10, hintRank: 3 };
    const frozen = JSON.stringify(input);
    const copy = JSON.parse(frozen);
    assert.deepEqual(keywordAnalysis(input), keywordAnalysis(copy));
    assert.equal(JSON.stringify(input), frozen);
  }
  assert.equal(difficulty({ keyword: 'a', apps: [], topN: 10 }), 0, 'nobody to beat');
  assert.deepEqual([demand({ apps: [] }), volume({ demand: 0, resultCount: 0 }).band], [0, 'minimal']);
});

test('a rank check keeps the figures of the full analysis, whose top apps carry their own title matches', () => {
  const next = generator(13);
  const inputs = [
    { keyword: '', apps: [] },
    { keyword: 'nan', apps: [{ rating_count: NaN, name: 5 }], hintRank: NaN, topN: 0 },
    { keyword: 'step counter', apps: randomApps(next, 3), topN: NaN, hintRank: 2 },
  ];
  for (let i = 0; i < 100; i += 1) {
    inputs.push({ keyword: next() < 0.5 ? 'fitness tracker' : 'Tracker, Pro!', apps: randomApps(next, Math.floor(next() * 25)),
      topN: 1 + Math.floor(next() * 15), hintRank: next() < 0.5 ? undefined : 1 + Math.floor(next() * 12) });
  }
  for (const input of inputs) {
    const { top, ...figures } = keywordAnalysis(input);
    const { apps: list, hintRank } = input;
    const scores = { difficulty: difficulty(input), demand: demand({ apps: list, resultCount: list.length }) };
    assert.deepEqual(figures, {
      ...scores,
      volume: volume({ demand: scores.demand, hintRank, resultCount: list.length, apps: list }),
      opportunity: opportunity(scores),
      confidence: confidence({ resultsAnalyzed: top.length, hintRank }),
      resultCount: list.length,
    }, JSON.stringify(input));
    assert.deepEqual(keywordFigures(input), figures, JSON.stringify(input));
    for (const { app, title_match: match } of top) assert.equal(match, titleMatch(input.keyword, app.name), JSON.stringify(input));
  }
});

test('title matches, labels and bands', () => {
  const matches = [
    ['fitness tracker', 'Fitness Tracker Pro', 'exact'],
    ['fitness tracker', 'FITNESS-TRACKER: steps', 'exact'],
    ['fitness tracker', 'Tracker for fitness', 'partial'],
    ['fitness tracker', 'Fitnessstudio', 'none'],
    ['schrittzähler', 'Schrittzähler Pro – Schritte', 'exact'],
    ['', 'Anything', 'none'],
    ['run', undefined, 'none'],
  ];
  for (const [keyword, name, expected] of matches) assert.equal(titleMatch(keyword, name), expected, `${keyword} / ${name}`);
  const labels = [[0, 'very_easy', 'very_low', 'minimal'], [19, 'very_easy', 'very_low', 'low'], [20, 'easy', 'low', 'low'], [40, 'moderate', 'moderate', 'medium'], [60, 'hard', 'high', 'medium'], [70, 'hard', 'high', 'high'], [80, 'very_hard', 'very_high', 'high'], [100, 'very_hard', 'very_high', 'high']];
  for (const [value, d, m, band] of labels) assert.deepEqual([difficultyLabel(value), demandLabel(value), volumeBand(value)], [d, m, band], String(value));
  assert.equal(volumeBand(14), 'minimal');
});

test('the volume explanation names its signals after a colon', () => {
  const known = volume({ demand: 50, hintRank: 2, resultCount: 8, apps: apps(1000, 3000) });
  assert.equal(known.explanation, 'Estimated from public App Store data: suggested 2nd in the search field, 8 results, top apps average 2,000 ratings.');
  assert.equal(known.confidence, 'medium');
  const unknown = volume({ demand: 50, resultCount: 1, apps: [] });
  assert.match(unknown.explanation, /: not seen among the search suggestions, 1 result\.$/);
  assert.equal(unknown.confidence, 'low');
});
