// Keyword suggestions from the store's search field, and batch analyses with
// progress and cancelling, over the recorded store answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { startEngine } from './helpers/engine.js';
import { LiveSource } from '../src/store/live.js';
import { RateLimiter } from '../src/store/limiter.js';
import { Store } from '../src/store/source.js';
import { readConfig } from '../src/config.js';

const OWN = '100000001';
const meta = () => ({ progressToken: randomUUID().toUpperCase(), approvalCapability: 'A'.repeat(72) });
const suggest = (engine, args) => engine.call('get_keyword_suggestions', args).then((r) => r.value);
const bulk = (engine, args, m = meta()) => engine.call('analyze_keywords_bulk', { top_n: 10, batch_id: `keywords-${randomUUID()}`, ...args }, m);

function noNulls(value, where = 'result') {
  if (value === null) assert.fail(`${where} is null`);
  if (typeof value === 'object') for (const [k, v] of Object.entries(value)) noNulls(v, `${where}.${k}`);
}

test('get_keyword_suggestions takes the seeds in turn, lower-case, without the seeds themselves', async (t) => {
  const { engine } = await startEngine(t);
  const both = await suggest(engine, { seeds: ['Fitness Tracker', 'step counter', 'no recording here'], country: 'US', limit: 30 });
  assert.deepEqual(both.suggestions.map((s) => s.keyword), [
    'fitness tracker app', 'step counter free',
    'fitness tracker free', 'step counter pedometer',
    'fitness tracker watch', 'step counter app',
    'fitness tracker for women',
  ]);
  assert.deepEqual(both.suggestions.slice(0, 2).map((s) => [s.seed, s.rank]), [['fitness tracker', 2], ['step counter', 2]]);
  noNulls(both);
  assert.deepEqual((await suggest(engine, { seeds: ['fitness tracker', 'step counter'], limit: 3 })).suggestions.map((s) => s.keyword),
    ['fitness tracker app', 'step counter free', 'fitness tracker free'], 'the limit, and US without a country');

  const german = await suggest(engine, { seeds: ['fitness tracker'], country: 'de' });
  assert.deepEqual([german.country, german.suggestions.map((s) => s.keyword)], ['DE', ['fitness tracker app deutsch']], "the storefront's own suggestions");
  assert.deepEqual((await suggest(engine, { seeds: ['nothing recorded'], country: 'US' })).suggestions, []);

  const refusals = [
    [{ seeds: [] }, /"seeds" must hold at least 1 item/],
    [{ seeds: ['  ', '\t'] }, /seeds are empty/],
    [{ seeds: Array.from({ length: 11 }, (_, i) => `s${i}`) }, /at most 10 items/],
    [{ seeds: ['x'], limit: 0 }, /"limit" must be at least 1/],
    [{ seeds: ['x'], country: 'USA' }, /two-letter storefront/],
  ];
  for (const [args, message] of refusals) {
    const { isError, value } = await engine.call('get_keyword_suggestions', args);
    assert.equal(isError, true, JSON.stringify(args));
    assert.equal(value.error.code, 'VALIDATION_FAILED');
    assert.match(value.error.message, message);
  }
});

test('one estimate per keyword, storefront and day, whichever tool asks and across restarts', async (t) => {
  const { engine, home } = await startEngine(t);
  const volumeOf = async (country) => (await bulk(engine, { keywords: ['fitness tracker app'], country })).value.keywords[0].volume;
  const before = await volumeOf('US');
  assert.match(before.explanation, /not seen among the search suggestions/);
  // A suggestion seen later that day does not move the day's estimate.
  await suggest(engine, { seeds: ['fitness tracker'], country: 'US' });
  assert.deepEqual(await volumeOf('US'), before);
  assert.match((await volumeOf('GB')).explanation, /not seen among the search suggestions/, 'a US suggestion says nothing about GB');

  const history = (await engine.call('get_keyword_history', { keyword: 'fitness tracker app', app_id: OWN, country: 'US', limit: 60 })).value;
  assert.deepEqual(history.volume_by_country.US, before, 'the history carries the same volume');
  assert.deepEqual(Object.keys(history.volume_by_country).sort(), ['GB', 'US']);

  // The analysis, the batch at another depth, a rank check and a restarted engine agree.
  const single = (await engine.call('analyze_keyword', { keyword: 'step counter', country: 'US', top_n: 15 })).value;
  const row = (await bulk(engine, { keywords: ['Step Counter'], country: 'US', top_n: 3 })).value.keywords[0];
  await engine.call('watch_add', { kind: 'keyword', keyword: 'step counter', app_id: OWN, country: 'US' });
  await engine.call('track_keyword', { keyword: 'step counter', app_id: OWN, country: 'US' });
  const { engine: again } = await startEngine(t, { home });
  const later = (await bulk(again, { keywords: ['step counter'], country: 'US' })).value.keywords[0];
  for (const other of [row, later]) {
    assert.deepEqual([other.estimated_difficulty, other.demand_proxy_estimate, other.volume, other.opportunity_heuristic],
      [single.difficulty_estimate.score, single.demand_estimate.score, single.volume, single.opportunity_heuristic]);
  }
  const tracked = (await again.call('get_keyword_history', { keyword: 'step counter', app_id: OWN, country: 'US', limit: 60 })).value;
  assert.deepEqual(tracked.volume_by_country.US, single.volume);
});

test('the batch orders its rows as asked and adds suggestion places and chart presence on request', async (t) => {
  const { engine } = await startEngine(t);
  const words = ['pulse', 'fitness tracker', 'step counter'];
  const rowsBy = async (args) => (await bulk(engine, { keywords: words, country: 'US', ...args })).value.keywords;
  const asked = await rowsBy({});
  assert.deepEqual(asked.map((r) => r.keyword), words, 'as asked by default');
  assert.ok(asked.every((r) => r.autocomplete === undefined && r.chart_presence === undefined));
  const orders = [
    ['opportunity', (r) => -r.opportunity_heuristic],
    ['volume', (r) => -r.volume.score],
    ['difficulty', (r) => r.estimated_difficulty],
  ];
  for (const [sortBy, key] of orders) {
    const rows = await rowsBy({ sort_by: sortBy });
    const expected = asked.map((r, i) => ({ r, i })).sort((a, b) => key(a.r) - key(b.r) || a.i - b.i).map(({ r }) => r.keyword);
    assert.deepEqual(rows.map((r) => r.keyword), expected, sortBy);
  }
  // US has no recorded charts: its rows go without chart presence, and the answer says so.
  const us = (await bulk(engine, { keywords: words, country: 'US', check_autocomplete: true, include_chart_presence: true })).value;
  assert.deepEqual(us.keywords.find((r) => r.keyword === 'fitness tracker').autocomplete, { suggested: true, position: 1 });
  assert.ok(us.keywords.every((r) => r.chart_presence === undefined));
  assert.match(us.note, /charts couldn't be read/);
  const de = (await bulk(engine, { keywords: ['schrittzähler', 'fitness tracker'], country: 'DE', include_chart_presence: true })).value;
  for (const row of de.keywords) {
    assert.ok(Number.isInteger(row.chart_presence.in_top_charts) && row.chart_presence.in_top_charts <= row.chart_presence.of, JSON.stringify(row.chart_presence));
  }
  assert.equal(de.note, undefined);
  const refused = await engine.call('analyze_keywords_bulk', { keywords: words, sort_by: 'loudest' });
  assert.equal(refused.value.error.code, 'VALIDATION_FAILED');
});

test('analyze_keywords_bulk: a row per keyword in order, errors for the empty one, progress to the end', async (t) => {
  const { engine } = await startEngine(t);
  const m = meta();
  const { isError, value } = await bulk(engine, { keywords: ['fitness tracker', 'Fitness Tracker', '', 'pulse', 'zz unknown words'], country: 'US' }, m);
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual(value.keywords.map((r) => r.keyword), ['fitness tracker', 'Fitness Tracker', 'pulse', 'zz unknown words'], 'as sent, in order');
  assert.deepEqual(value.errors.map((e) => [e.keyword, e.code]), [['', 'VALIDATION_FAILED']]);
  assert.equal(value.cancelled, undefined);
  noNulls(value);
  const [first, second] = value.keywords;
  assert.deepEqual({ ...second, keyword: first.keyword }, first, 'one keyword in two cases is one analysis');
  for (const row of value.keywords) {
    for (const key of ['estimated_difficulty', 'demand_proxy_estimate', 'opportunity_heuristic']) {
      assert.ok(Number.isInteger(row[key]) && row[key] >= 0 && row[key] <= 100, `${row.keyword}.${key} = ${row[key]}`);
    }
    assert.equal(typeof row.volume.band, 'string');
    assert.ok(['low', 'medium'].includes(row.confidence));
  }
  const progress = engine.notifications.filter((n) => n.method === 'notifications/progress' && n.params.progressToken === m.progressToken).map((n) => n.params);
  assert.deepEqual([progress[0].progress, progress[0].total], [0, 5]);
  assert.deepEqual([progress.at(-1).progress, progress.at(-1).total, progress.at(-1).message], [5, 5, 'Analysis finished']);

  const empty = await bulk(engine, { keywords: [], country: 'US' });
  assert.deepEqual([empty.isError, empty.value.keywords, empty.value.errors], [false, [], []]);
  const tooMany = await bulk(engine, { keywords: Array.from({ length: 201 }, (_, i) => `k${i}`) });
  assert.match(tooMany.value.error.message, /"keywords" may hold at most 200 items/);
});

test("a keyword's difficulty is its own storefront's, whatever was asked before", async (t) => {
  const run = async (engine, country) => (await bulk(engine, { keywords: ['fitness tracker'], country })).value.keywords[0];
  const { engine } = await startEngine(t);
  const us = await run(engine, 'US');
  const de = await run(engine, 'DE');
  const { engine: fresh } = await startEngine(t);
  const deAlone = await run(fresh, 'DE');
  assert.equal(de.country, 'DE');
  assert.equal(de.estimated_difficulty, deAlone.estimated_difficulty);
  assert.notEqual(de.estimated_difficulty, us.estimated_difficulty, 'the recordings differ between the storefronts');
  assert.deepEqual(await run(engine, 'US'), us, 'asked again: the same answer from the kept analysis');
});

test('a batch asked again answers from the kept analyses, without another store search', async (t) => {
  const { engine, home } = await startEngine(t);
  const keywords = ['fitness tracker', 'step counter', 'pulse'];
  const first = (await bulk(engine, { keywords, country: 'US' })).value;
  const again = (await bulk(engine, { keywords, country: 'US' })).value;
  assert.deepEqual(again.keywords, first.keywords);
  // The recorded store counts every search it answers.
  const counts = JSON.parse(fs.readFileSync(path.join(home, 'fixture-checks.json'), 'utf8'));
  assert.deepEqual(keywords.map((k) => counts[`search/US/${k}`]), [1, 1, 1]);
});

test('cancel_batch halfway: a normal answer with "cancelled" and the finished rows', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '60' } });
  const keywords = Array.from({ length: 30 }, (_, i) => `term ${i}`);
  const batchId = `keywords-${randomUUID()}`;
  const m = meta();
  const running = bulk(engine, { keywords, country: 'US', batch_id: batchId }, m);
  await engine.waitForNotification((n) => n.params?.progressToken === m.progressToken && n.params.progress >= 2);
  assert.equal((await engine.call('cancel_batch', { batch_id: batchId })).value.cancelled, true);
  const { isError, value } = await running;
  assert.equal(isError, false);
  assert.equal(value.cancelled, true);
  assert.ok(value.keywords.length >= 2 && value.keywords.length < 30, `finished ${value.keywords.length}`);
  assert.deepEqual(value.keywords.map((r) => r.keyword), keywords.slice(0, value.keywords.length), 'the rows finished, in order');
  assert.ok(value.keywords.every((r) => Number.isInteger(r.estimated_difficulty)));
  const unreached = keywords.slice(value.keywords.length);
  assert.deepEqual(value.errors.map((e) => [e.keyword, e.code]), unreached.map((k) => [k, 'ACTION_CANCELLED']),
    'each keyword not reached is reported unfinished, so rows and errors add up to the keywords sent');
  assert.equal((await bulk(engine, { keywords: ['pulse'], batch_id: batchId })).isError, false, 'the id is free again');
});

test('the live suggestions: storefront by header, kept per storefront, both answer forms', async (t) => {
  const requests = [];
  const PLIST = '<?xml version="1.0"?><plist version="1.0"><dict><key>hints</key><array>'
    + '<dict><key>term</key><string>fitness</string></dict><dict><key>term</key><string>Fitness &amp; Health</string></dict>'
    + '<dict><key>term</key><string>fitness</string></dict></array></dict></plist>';
  const server = http.createServer((req, res) => {
    requests.push({ url: new URL(req.url, 'http://x'), front: req.headers['x-apple-store-front'] });
    const json = req.headers['x-apple-store-front'].startsWith('143444');
    res.writeHead(200, { 'content-type': json ? 'application/json' : 'text/xml' });
    res.end(json ? JSON.stringify({ hints: [{ term: 'Fitness UK' }, 'gym'] }) : PLIST);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  const config = readConfig({ HOME: '/tmp', ASO_STORE_HINTS_BASE_URL: `http://127.0.0.1:${server.address().port}`, ASO_STORE_TIMEOUT_MS: '30000' });
  const store = new Store(new LiveSource(config, { limiter: new RateLimiter({ perMinute: 1000 }) }));

  assert.deepEqual(await store.hints('fitness', 'US'), { terms: ['fitness', 'fitness & health'], supported: true });
  assert.deepEqual(await store.hints('fitness', 'GB'), { terms: ['fitness uk', 'gym'], supported: true });
  assert.deepEqual(await store.hints('fitness', 'US'), { terms: ['fitness', 'fitness & health'], supported: true });
  assert.deepEqual(requests.map((r) => [r.url.pathname, r.url.searchParams.get('term'), r.front]), [
    ['/WebObjects/MZSearchHints.woa/wa/hints', 'fitness', '143441-1,29'],
    ['/WebObjects/MZSearchHints.woa/wa/hints', 'fitness', '143444-1,29'],
  ], 'the second US answer came from the cache, the GB one did not');
  assert.deepEqual(await store.hints('fitness', 'XK'), { terms: [], supported: false });
  assert.equal(requests.length, 2, 'no request for a storefront without an id');
});

// A local stand-in for the store's search and suggestion hosts: `answer(path, term)`
// gives [status, body] for each request.
async function fakeStoreHosts(t, answer) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const term = url.searchParams.get('term');
    requests.push(`${url.pathname.endsWith('/hints') ? 'hints' : url.pathname.slice(1)} ${term}`);
    const [status, body] = answer(url.pathname, term);
    res.writeHead(status, { 'content-type': 'application/json', 'retry-after': '0' });
    res.end(JSON.stringify(body));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  const base = `http://127.0.0.1:${server.address().port}`;
  return { requests, env: { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: base, ASO_STORE_HINTS_BASE_URL: base, ASO_STORE_BACKOFF_MS: '1', ASO_STORE_RATE_PER_MINUTE: '1000' } };
}

const APP = { wrapperType: 'software', kind: 'software', trackId: 100000001, trackName: 'Pulse Fitness Tracker', userRatingCount: 850, averageUserRating: 4.1 };

test('store failures: a seed that fails leaves the others, a batch goes on past a failing keyword and stops at a refusal', async (t) => {
  const hosts = await fakeStoreHosts(t, (path, term) => {
    if (term === 'broken') return [500, {}];
    if (term === 'refused') return [429, {}];
    return path.endsWith('/hints') ? [200, { hints: [{ term }, { term: `${term} app` }] }] : [200, { resultCount: 1, results: [APP] }];
  });
  const { engine } = await startEngine(t, { env: hosts.env });

  const partly = await suggest(engine, { seeds: ['fitness', 'broken'], country: 'US' });
  assert.deepEqual(partly.suggestions.map((s) => s.keyword), ['fitness app']);
  assert.deepEqual(partly.failed_seeds.map((f) => f.seed), ['broken']);
  assert.match(partly.failed_seeds[0].message, /isn't answering/);
  const failed = await engine.call('get_keyword_suggestions', { seeds: ['broken'], country: 'US' });
  assert.deepEqual([failed.isError, failed.value.error.code], [true, 'SERVICE_UNAVAILABLE']);
  const elsewhere = await suggest(engine, { seeds: ['fitness'], country: 'XK' });
  assert.deepEqual(elsewhere.suggestions, []);
  assert.match(elsewhere.note, /aren't available for the storefront XK/);

  hosts.requests.length = 0;
  const { isError, value } = await bulk(engine, { keywords: ['pulse', 'broken', 'steps', 'refused', 'later', 'last'], country: 'US' });
  assert.equal(isError, false);
  assert.deepEqual(value.keywords.map((r) => r.keyword), ['pulse', 'steps']);
  assert.deepEqual(value.errors.map((e) => [e.keyword, e.code]), [
    ['broken', 'SERVICE_UNAVAILABLE'], ['refused', 'RATE_LIMITED'], ['later', 'RATE_LIMITED'], ['last', 'RATE_LIMITED'],
  ]);
  assert.ok(!hosts.requests.some((r) => /later|last/.test(r)), 'after a refusal the rest are not asked for');
});
