// Pure pieces tested directly: the response limit, argument checks, feed
// parsing and the rank rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { constantAnswer, fitToLimit, successResult } from '../src/protocol/envelope.js';
import { dataCapabilities } from '../src/integrations/credentials.js';
import { checkArguments } from '../src/protocol/schema.js';
import { ToolRegistry } from '../src/protocol/registry.js';
import { appRowFromResult, chartRows, reviewRows, resultsOf, isoDate } from '../src/store/parse.js';
import { rankEvent, appEvents, estimateVolume } from '../src/tracking/rank.js';
import { fileKey, FixtureSource } from '../src/store/fixtures.js';
import { FIXTURES, tempHome } from './helpers/engine.js';

const fixture = (rel) => JSON.parse(fs.readFileSync(path.join(FIXTURES, rel), 'utf8'));

test('fitToLimit keeps results valid JSON within the limit', () => {
  const small = { a: 1 };
  assert.equal(fitToLimit(small, 100), '{"a":1}');

  const cases = [
    ['long list', { rows: Array.from({ length: 500 }, (_, i) => ({ id: i, name: `row ${i}` })) }, 400],
    ['long text with emoji', { text: '😀'.repeat(5000), other: 'kept' }, 300],
    ['nested lists', { a: [[...Array(300).keys()], [...Array(300).keys()]], b: 'x'.repeat(900) }, 250],
    ['existing meta', { meta: { source: 'fixtures' }, rows: Array(100).fill('abcdef') }, 120],
    ['top-level list', Array(1000).fill(1), 100],
    ['limit below anything useful', { rows: [1, 2, 3] }, 5],
  ];
  for (const [label, value, limit] of cases) {
    const text = fitToLimit(value, limit);
    const parsed = JSON.parse(text);
    assert.equal(parsed.meta.truncated, true, label);
    if (limit >= 30) assert.ok(text.length <= limit, `${label}: ${text.length} > ${limit}`);
    assert.doesNotMatch(text, /\\ud83d(?!\\ude00)/i, `${label}: no broken surrogate pair`);
  }
  const kept = JSON.parse(fitToLimit({ meta: { source: 'fixtures' }, rows: Array(100).fill('abcdef') }, 120));
  assert.equal(kept.meta.source, 'fixtures');
  const rows = JSON.parse(fitToLimit({ rows: Array.from({ length: 500 }, (_, i) => ({ id: i })) }, 400)).rows;
  assert.deepEqual(rows.slice(0, 3), [{ id: 0 }, { id: 1 }, { id: 2 }], 'the head of a list is what stays');
});

test('a constant answer is cut for each limit on its own and cannot be changed by a caller', () => {
  const value = constantAnswer({ rows: Array.from({ length: 50 }, (_, i) => ({ id: i })), meta: { source: 'fixtures' } });
  const textOf = (limit) => successResult(value, limit).content[0].text;
  assert.equal(textOf(100000), JSON.stringify(value));
  const cut = JSON.parse(textOf(120));
  assert.equal(cut.meta.truncated, true);
  assert.ok(textOf(120).length <= 120);
  assert.equal(textOf(100000), JSON.stringify(value), 'the cut text is not handed out for the larger limit');
  assert.throws(() => { value.rows[0].id = 99; }, TypeError);
  assert.throws(() => { value.rows.push({ id: 50 }); }, TypeError);
  assert.equal(textOf(100000), JSON.stringify({ rows: Array.from({ length: 50 }, (_, i) => ({ id: i })), meta: { source: 'fixtures' } }));
});

test('data capabilities follow the environment they are asked with, in one process', () => {
  const keys = { ASO_REVENUECAT_SECRET_KEY: 'sk_x', ASO_SUPERWALL_ORGANIZATION_ID: 'org', ASO_SUPERWALL_API_KEY: ' ' };
  const flags = (env) => Object.fromEntries(dataCapabilities(env).map((c) => [c.id, [c.configured, c.auth_status]]));
  assert.deepEqual(flags({}).revenuecat, [false, 'not_configured']);
  assert.deepEqual(flags(keys).revenuecat, [true, 'configured']);
  assert.deepEqual(flags(keys).superwall, [false, 'not_configured'], 'a blank key is no key');
  assert.deepEqual(flags({}).revenuecat, [false, 'not_configured']);
  assert.deepEqual(flags({}).public, [true, 'public']);
});

test('checkArguments names the first fault in a sentence', () => {
  const schema = {
    type: 'object',
    properties: {
      app: { type: ['string', 'integer'] },
      limit: { type: 'integer', minimum: 1, maximum: 10 },
      ids: { type: 'array', items: { type: 'string' }, maxItems: 2 },
      kind: { type: 'string', enum: ['a', 'b'] },
    },
    required: ['app'],
  };
  const cases = [
    [{ app: '1' }, null],
    [{ app: 1, limit: null }, null],
    [{}, 'The argument "app" is missing.'],
    [{ app: null }, 'The argument "app" is missing.'],
    [{ app: 1.5 }, 'The argument "app" must be text or a whole number.'],
    [{ app: '1', limit: 0 }, 'The argument "limit" must be at least 1.'],
    [{ app: '1', limit: 11 }, 'The argument "limit" must be at most 10.'],
    [{ app: '1', ids: ['a', 2] }, 'The argument "ids[1]" must be text.'],
    [{ app: '1', ids: ['a', 'b', 'c'] }, 'The argument "ids" may hold at most 2 items.'],
    [{ app: '1', kind: 'c' }, 'The argument "kind" must be one of "a", "b".'],
    [[], 'The arguments must be an object.'],
  ];
  for (const [value, expected] of cases) assert.equal(checkArguments(schema, value), expected, JSON.stringify(value));
});

test('a tool schema with a misspelt keyword is refused when the tool is defined', () => {
  const define = (properties) => new ToolRegistry().define({ name: 'x', description: 'x', inputSchema: { properties }, handler() {} });
  assert.throws(() => define({ keyword: { type: 'string', maxLenght: 100 } }), /unknown keyword: "maxLenght"/);
  assert.doesNotThrow(() => define({ keyword: { type: 'string', maxLength: 100 } }));
});

test('feed answers become rows; unreadable answers are refused', () => {
  const now = Date.parse('2024-05-11T10:00:00Z');
  const row = appRowFromResult(fixture('lookup/200000002.json').results[0], { now });
  assert.deepEqual(
    [row.app_id, row.price, row.free, row.currency, row.days_since_update, row.languages_count, row.size_mb, row.rating_count],
    [200000002, 2.99, false, 'USD', 10, 3, 48.2, 54000],
  );
  assert.deepEqual(appRowFromResult({ trackId: 5 }, { now }), { app_id: 5 }, 'nothing is invented for missing fields');

  const chart = chartRows(fixture('charts/US/topfreeapplications-6013.json'));
  assert.deepEqual(chart.slice(0, 2).map((r) => [r.position, r.app_id, r.name]), [[1, 200000003, 'FitDaily'], [2, 100000001, 'Pulse Fitness Tracker']]);
  assert.equal(chartRows({ feed: { entry: { id: { attributes: { 'im:id': '9' } } } } }).length, 1, 'a single entry arrives bare');
  assert.deepEqual(chartRows({ feed: {} }), []);

  const reviews = reviewRows(fixture('reviews/US/100000001.json'));
  assert.deepEqual(reviews.map((r) => [r.rating, r.title, r.version]), [[5, 'Love it', '3.2'], [2, 'Crashes', '3.1']]);

  assert.equal(resultsOf({ resultCount: 2, results: [{ trackId: 1, wrapperType: 'software' }, { wrapperType: 'artist', artistId: 3 }] }).length, 1);
  for (const bad of [null, 'text', { results: 'x' }, {}]) assert.throws(() => resultsOf(bad), { code: 'SERVICE_UNAVAILABLE' });
  assert.throws(() => chartRows({ nofeed: true }), { code: 'SERVICE_UNAVAILABLE' });
});

test('store dates in any of their forms read as one UTC instant', () => {
  const cases = [
    ['2024-03-05T07:00:00Z', '2024-03-05T07:00:00.000Z'],
    ['2024-03-05T00:00:00-07:00', '2024-03-05T07:00:00.000Z'],
    ['2024-03-05T09:00:00+0200', '2024-03-05T07:00:00.000Z'],
    ['2024-03-05T07:00:00', '2024-03-05T07:00:00.000Z'], // no zone: UTC, not this computer's time
    ['2024-03-05', '2024-03-05T00:00:00.000Z'],
    ['March 5, 2024', undefined],
    ['2024-03-05T25:00:00Z', undefined],
    ['', undefined],
    [1709622000000, undefined],
  ];
  for (const [written, read] of cases) assert.equal(isoDate(written), read, String(written));
});

test('rank changes become events only when something changed', () => {
  const cases = [
    [undefined, 3, null],
    [3, 3, null],
    [null, null, null],
    [4, 2, 'keyword_rank_moved'],
    [null, 7, 'keyword_ranked'],
    [7, null, 'keyword_unranked'],
  ];
  for (const [before, after, type] of cases) {
    const event = rankEvent('pulse', 'US', 1, before, after);
    assert.equal(event?.type ?? null, type, `${before} -> ${after}`);
    if (event) assert.deepEqual(event.detail, { from: before, to: after });
  }
  const before = { app_id: 2, name: 'A', version: '1.0', price: 0 };
  assert.deepEqual(appEvents(null, before, 'US'), [], 'the first snapshot is no change');
  assert.deepEqual(appEvents(before, { ...before, version: '1.1', price: 1.99 }, 'US').map((e) => [e.type, e.detail]), [
    ['app_version_changed', { old: '1.0', new: '1.1' }],
    ['app_price_changed', { old: 0, new: 1.99 }],
  ]);
});

test('volume estimates grow with the popularity of the results', () => {
  const rows = (count) => Array.from({ length: 50 }, () => ({ rating_count: count }));
  const scores = [0, 100, 10_000, 1_000_000].map((n) => estimateVolume(rows(n)).score);
  assert.deepEqual([...scores].sort((a, b) => a - b), scores);
  assert.ok(scores[3] <= 100 && scores[0] < scores[3]);
  assert.deepEqual([estimateVolume([]).score, estimateVolume([]).band], [0, 'minimal']);
  assert.equal(estimateVolume(rows(1_000_000), 1).band, 'high', 'with the first suggestion place');
  assert.ok(estimateVolume(rows(1_000_000), 1).score > estimateVolume(rows(1_000_000)).score);
});

test('fixture file names never leave their folder', () => {
  for (const term of ['../../etc/passwd', '..', 'a/b', 'c\\d', '.hidden', 'x\u0000y']) {
    const key = fileKey(term);
    assert.ok(!key.includes('/') && !key.includes('\\') && !key.startsWith('.') && !key.includes('\u0000'), term);
  }
  assert.equal(fileKey('fitness tracker'), 'fitness tracker');
});

test('a recording read again is served as it is on disk, whatever an earlier reader tried', async (t) => {
  const dir = tempHome(t);
  fs.mkdirSync(path.join(dir, 'lookup'));
  const write = (name) => fs.writeFileSync(path.join(dir, 'lookup', '7.json'), JSON.stringify({ results: [{ trackId: 7, trackName: name }] }));
  const nameNow = async () => (await source.lookup([7], 'US')).results[0].trackName;
  write('Alpha');
  const source = new FixtureSource(dir);
  const first = await source.lookup([7], 'US');
  try {
    first.results[0].trackName = 'Mutated';
  } catch {
    // A frozen answer refuses it, which is as good as a copy.
  }
  assert.equal(await nameNow(), 'Alpha');
  // The same size, written at once: a file's time stamp may not have moved.
  write('Gamma');
  assert.equal(await nameNow(), 'Gamma');
  write('Alpha');
  assert.equal(await nameNow(), 'Alpha');
});
