// Competitors through the server: search, similar apps, keyword overlap,
// snapshots and the change timeline, new competitors and the alert threshold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import Database from 'better-sqlite3';
import { startEngine, tempHome } from './helpers/engine.js';
import { fakeAgent } from './helpers/fake-agent.js';

const OWN = '100000001';
const RIVAL = 400000001;
const sync = (engine, args = {}) => engine.call('watch_sync', { own_app_ids: [], batch_id: `sync-${randomUUID()}`, ...args });

test('search_apps finds apps by name, by store link and by bare id', async (t) => {
  const { engine } = await startEngine(t);
  const byName = (await engine.call('search_apps', { keyword: 'fitness tracker', country: 'US', limit: 3 })).value;
  assert.deepEqual(byName.results.map((r) => [r.app_id, r.name, r.position]), [
    [200000002, 'StrideRun', 1], [200000003, 'FitDaily', 2], [300000010, 'Runner 1', 3],
  ]);
  assert.equal(byName.matched_by, 'name');

  for (const keyword of ['https://apps.apple.com/us/app/striderun/id200000002?platform=iphone', ' 200000002 ']) {
    const { results, matched_by } = (await engine.call('search_apps', { keyword, country: 'US', limit: 6 })).value;
    assert.deepEqual([matched_by, results.map((r) => [r.app_id, r.name, typeof r.app_id])], ['link', [[200000002, 'StrideRun', 'number']]], keyword);
  }
  const unknown = (await engine.call('search_apps', { keyword: 'https://apps.apple.com/us/app/x/id999999999', country: 'US' })).value;
  assert.deepEqual(unknown.results, [], 'a link to an app the store does not know finds nothing, without failing');
  const blank = await engine.call('search_apps', { keyword: '   ', country: 'US' });
  assert.equal(blank.value.error.code, 'VALIDATION_FAILED');
});

test('get_similar_apps reads the store page in both of its forms, and infers rivals with the profile', async (t) => {
  const { engine } = await startEngine(t);
  // The markup form of the own app's page.
  const direct = (await engine.call('get_similar_apps', { app: OWN, country: 'US', include_inferred: false })).value;
  assert.deepEqual(direct.direct_recommendations.map((r) => [r.app_id, r.name]), [[200000002, 'StrideRun'], [200000003, 'FitDaily']]);
  assert.equal(direct.competitor_recommendations, undefined, 'only the direct list without include_inferred');

  // The JSON form: the queried app itself is never listed, other apps are.
  const fromJson = (await engine.call('get_similar_apps', { app: '200000003', country: 'US' })).value;
  assert.deepEqual(fromJson.direct_recommendations.map((r) => r.app_id), [200000002, 100000001, 300000016]);
  const details = (await engine.call('get_app_details', { app: '200000003', country: 'US', include_page_data: true })).value.app;
  assert.deepEqual([details.subtitle, details.in_app_purchases], ['Daily workouts in minutes', [{ name: 'Premium', price: '$9.99' }]]);

  await engine.call('update_product_profile', { app_id: Number(OWN), country: 'US', summary: 'Tracks runs', search_terms: ['fitness tracker', 'step counter'], not_competitors: ['FitDaily'] });
  const inferred = (await engine.call('get_similar_apps', { app: OWN, country: 'US', include_inferred: true, max_inferred: 40 })).value;
  assert.deepEqual(inferred.search_terms_used, ['fitness tracker', 'step counter']);
  const recs = inferred.competitor_recommendations;
  assert.ok(recs.length > 0);
  assert.ok(recs.every((r) => Number.isInteger(r.app_id) && r.app_id !== 100000001 && r.name !== 'FitDaily'), 'not the app itself nor what the owner ruled out');
  const stride = recs.find((r) => r.app_id === 200000002);
  assert.equal(stride.competitor_type, 'direct');
  assert.equal(typeof stride.relevance_evidence.reason, 'string');
  assert.equal(typeof stride.same_core_mechanic, 'boolean');
});

test("product profile read again: the user's AI writes it from the listing, the owner's notes stay, nothing without an AI", async (t) => {
  const token = { ASO_APPROVAL_CAPABILITY: 'X'.repeat(72) };
  const refresh = (engine) => engine.call('get_product_profile', { app_id: 100000001, country: 'US', refresh: true });

  const { engine: alone } = await startEngine(t, { env: token });
  const none = (await refresh(alone)).value;
  assert.deepEqual([none.profile, none.confirmed_by_owner], [undefined, false]);
  assert.match(none.note, /Connect an AI in Settings/);

  const agent = fakeAgent(t);
  const { engine } = await startEngine(t, { env: { ...token, ...agent.env } });
  await engine.call('update_product_profile', { app_id: OWN, summary: 'Mine', owner_notes: 'Not a sleep app', not_competitors: ['Sleepy'] });
  agent.answer({ summary: '  Counts steps and tracks workouts. ', core_mechanic: 'Step counting', search_terms: ['Step Counter', 'x', 'step counter', 42, 'fitness tracker'] });
  const written = (await refresh(engine)).value;
  assert.deepEqual(written.profile, {
    summary: 'Counts steps and tracks workouts.', core_mechanic: 'Step counting', search_terms: ['step counter', 'fitness tracker'],
    not_competitors: ['Sleepy'], owner_notes: 'Not a sleep app',
  });
  assert.equal(written.confirmed_by_owner, false, 'written by AI until the owner saves it');
  assert.ok(agent.calls().every((call) => !call.approvalToken), 'the helper never holds the approval token');
  const request = JSON.parse(agent.calls().find((call) => call.word === 'ai-complete').input);
  assert.match(request.prompt, /Name: Pulse Fitness Tracker/);
  assert.match(request.prompt, /Description:/);

  for (const [mode, answer] of [['error'], ['answer', { summary: '', search_terms: [] }]]) {
    if (answer) agent.answer(answer);
    else agent.mode(mode);
    const failed = (await refresh(engine)).value;
    assert.equal(failed.error.code, 'SERVICE_UNAVAILABLE', mode);
    assert.match(failed.error.message, /couldn't write a profile from your listing/);
  }
  const kept = (await engine.call('get_product_profile', { app_id: 100000001, country: 'US' })).value;
  assert.equal(kept.profile.summary, 'Counts steps and tracks workouts.', 'a failed rewrite keeps the last profile');
});

test('product profile: none at first, confirmed only when the owner saves it in the app, partial updates keep the rest', async (t) => {
  const home = tempHome(t);
  // The app's engine holds the token its calls carry; an AI client's engine has none.
  const { engine } = await startEngine(t, { home, env: { ASO_APPROVAL_CAPABILITY: 'X'.repeat(72) } });
  const { engine: ai } = await startEngine(t, { home });
  const empty = (await engine.call('get_product_profile', { app_id: 100000001, country: 'US', refresh: false })).value;
  assert.deepEqual(empty, { confirmed_by_owner: false });
  await engine.call('update_product_profile', { app_id: 100000001, summary: ' Tracks runs ', search_terms: ['run', 42], not_competitors: [] });
  const saved = (await engine.call('update_product_profile', { app_id: '100000001', core_mechanic: 'GPS runs' })).value;
  assert.deepEqual([saved.confirmed_by_owner, saved.profile], [true, { summary: 'Tracks runs', core_mechanic: 'GPS runs', search_terms: ['run', '42'], not_competitors: [], owner_notes: '' }]);
  const long = await engine.call('update_product_profile', { app_id: 100000001, summary: 'x'.repeat(601) });
  assert.equal(long.value.error.code, 'VALIDATION_FAILED');

  // Text saved without the token is kept but is not the owner's, whatever the call claims.
  for (const [label, call] of [
    ['an AI client shown the token', () => ai.call('update_product_profile', { app_id: OWN, summary: 'Written by a model' })],
    ['a chat call without _meta', () => engine.call('update_product_profile', { app_id: OWN, summary: 'Written by a model' }, null)],
  ]) {
    const written = (await call()).value;
    assert.deepEqual([written.confirmed_by_owner, written.profile.summary], [false, 'Written by a model'], label);
  }
  assert.equal((await engine.call('update_product_profile', { app_id: OWN, summary: 'Tracks runs' })).value.confirmed_by_owner, true);
});

test('compare_keyword_overlap splits titles and subtitles and feeds the demand check', async (t) => {
  const { engine } = await startEngine(t);
  const overlap = (await engine.call('compare_keyword_overlap', { app_ids: ['200000002', '200000003', String(RIVAL)], country: 'US', target_app_id: OWN })).value;
  assert.deepEqual(overlap.per_app.map((a) => [a.id, a.terms]), [
    [100000001, ['pulse', 'fitness', 'tracker']],
    [200000002, ['striderun']],
    [200000003, ['fitdaily', 'daily', 'workouts', 'minutes']],
    [RIVAL, ['rivalrun', 'run', 'friends']],
  ]);
  assert.ok(overlap.gap_terms_for_target.every((g) => !overlap.per_app[0].terms.includes(g.term) && g.used_by_others >= 1));
  assert.deepEqual(overlap.gap_terms_for_target.map((g) => g.term), ['friends', 'minutes', 'run', 'workouts'],
    'the others\' brands (FitDaily, Daily Apps, RivalRun, StrideRun) are no gaps');
  assert.deepEqual(overlap.shared_by_most, [], 'no word is used by most of these apps');
  assert.deepEqual(overlap.pairs.map((p) => [p.a, p.b]), [[100000001, 200000002], [100000001, 200000003], [100000001, RIVAL]]);

  // The screen's demand check over the gap words, matched without case.
  const words = overlap.gap_terms_for_target.slice(0, 16).map((g) => g.term.toUpperCase());
  const bulk = (await engine.call('analyze_keywords_bulk', { keywords: words, country: 'US', top_n: 5, sort_by: 'opportunity', check_autocomplete: true, include_chart_presence: true })).value;
  assert.deepEqual(bulk.keywords.map((k) => k.keyword.toLowerCase()).sort(), words.map((w) => w.toLowerCase()).sort());
  const opportunities = bulk.keywords.map((row) => row.opportunity_heuristic);
  assert.deepEqual(opportunities, [...opportunities].sort((a, b) => b - a), 'best opportunity first');
  for (const row of bulk.keywords) {
    assert.ok(Number.isInteger(row.volume.score) && Number.isInteger(row.estimated_difficulty) && Number.isInteger(row.opportunity_heuristic));
    assert.equal(typeof row.autocomplete.suggested, 'boolean');
  }

  const noTarget = (await engine.call('compare_keyword_overlap', { app_ids: ['200000002', '200000003'], country: 'US' })).value;
  assert.deepEqual([noTarget.per_app.length, noTarget.gap_terms_for_target], [2, []]);
  const missing = await engine.call('compare_keyword_overlap', { app_ids: ['200000002'], country: 'US', target_app_id: '999999999' });
  assert.equal(missing.value.error.code, 'APP_NOT_FOUND');
});

test('each sync snapshots the watched listing and records what changed, compactly', async (t) => {
  const { engine, home } = await startEngine(t);
  await engine.call('watch_add', { kind: 'app', app_id: String(RIVAL), country: 'US' });
  // Recorded answers: 1 baseline, 2 unchanged, 3 new subtitle, 4 new price, 5 new screenshot set.
  const changesAfter = [];
  for (let n = 1; n <= 5; n += 1) {
    const { value } = await sync(engine, { own_country: 'US' });
    assert.equal(value.apps.checked, 1);
    changesAfter.push((await engine.call('list_competitor_changes', { country: 'US', limit: 500 })).value.events.length);
  }
  assert.deepEqual(changesAfter, [0, 0, 1, 2, 3], 'nothing on the first two syncs, then one change each');

  const { events } = (await engine.call('list_competitor_changes', { country: 'US', limit: 500, app: RIVAL })).value;
  assert.deepEqual(events.map((e) => [e.field, e.before, e.after]), [
    ['screenshots', ['https://is1-ssl.mzstatic.com/image/thumb/400000001/s1.jpg', 'https://is1-ssl.mzstatic.com/image/thumb/400000001/s2.jpg'],
      ['https://is1-ssl.mzstatic.com/image/thumb/400000001/s3.jpg', 'https://is1-ssl.mzstatic.com/image/thumb/400000001/s1.jpg']],
    ['price', 0.99, 1.99],
    ['subtitle', 'Run with friends', 'Run with friends daily'],
  ], 'newest first');
  const [shots, price] = events;
  assert.deepEqual(shots.diff, { added: ['https://is1-ssl.mzstatic.com/image/thumb/400000001/s3.jpg'], removed: ['https://is1-ssl.mzstatic.com/image/thumb/400000001/s2.jpg'], replaced: 0, reordered: false });
  assert.ok(events.every((e) => Number.isInteger(e.id) && e.app_id === RIVAL && e.name === 'RivalRun: Run Together' && e.country === 'US' && e.icon));
  assert.equal(new Set(events.map((e) => e.id)).size, 3, 'distinct ids');
  assert.deepEqual(price.context.before, { rating: 4.4, rating_count: 12000 }, 'the reading the change was found against');
  assert.deepEqual(price.context.after, {}, 'nothing seen seven days later yet');
  assert.deepEqual([price.before_currency, price.after_currency], ['USD', 'USD'], 'a price names its currency');
  assert.ok(events.every((e) => e.field === 'price' || (e.before_currency === undefined && e.after_currency === undefined)));

  const filtered = async (args) => (await engine.call('list_competitor_changes', { country: 'US', limit: 500, ...args })).value.events.map((e) => e.field);
  assert.deepEqual(await filtered({ fields: ['price'] }), ['price']);
  assert.deepEqual(await filtered({ limit: 1 }), ['screenshots']);
  assert.deepEqual(await filtered({ app: 200000002 }), []);
  assert.deepEqual(await filtered({ since: new Date(Date.now() + 60_000).toISOString().replace(/\.\d+Z$/, 'Z') }), []);
  assert.deepEqual(await filtered({ country: 'DE' }), []);
  const badField = await engine.call('list_competitor_changes', { country: 'US', limit: 5, fields: ['rating'] });
  assert.equal(badField.value.error.code, 'VALIDATION_FAILED');

  // Five snapshots, but the name was stored once and the price twice.
  const db = new Database(path.join(home, 'aso.db'), { readonly: true });
  t.after(() => db.close());
  const stored = (field) => db.prepare('SELECT count(*) FROM rival_values WHERE app_id = ? AND field = ?').pluck().get(RIVAL, field);
  assert.equal(db.prepare('SELECT count(*) FROM rival_snapshots WHERE app_id = ?').pluck().get(RIVAL), 5);
  assert.deepEqual([stored('name'), stored('price'), stored('subtitle'), stored('rating_count')], [1, 2, 2, 3]);

  const signals = (await engine.call('watch_signals', { app_id: String(RIVAL), country: 'US' })).value;
  assert.equal(signals.name, 'RivalRun: Run Together');
  assert.equal(signals.rating_growth.status, 'insufficient_data', 'all syncs on one day');
});

test('new competitors: found by later syncs, scored, alerted from the threshold, dismissed or watched', async (t) => {
  const home = tempHome(t);
  const { engine } = await startEngine(t, { home });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'run tracker', app_id: OWN, country: 'US' });
  await engine.call('watch_add', { kind: 'app', app_id: '200000003', country: 'US' });
  await engine.call('new_competitor_settings', { alert_threshold: 10 });

  const first = (await sync(engine, { own_app_ids: [Number(OWN)], own_country: 'US' })).value;
  assert.deepEqual(first.events.filter((e) => e.type === 'new_competitor'), [], 'the first sync only sets the baseline');
  assert.deepEqual((await engine.call('list_new_competitors', { country: 'US', limit: 5 })).value.candidates, []);

  // The search results move by one place and the own page lists a new similar app.
  const second = (await sync(engine, { own_app_ids: [Number(OWN)], own_country: 'US' })).value;
  const listed = (await engine.call('list_new_competitors', { country: 'US', limit: 5 })).value;
  assert.equal(listed.alert_threshold, 10);
  const similar = listed.candidates.find((c) => c.app_id === 300000015);
  assert.ok(similar.signals.includes('similar_app'));
  assert.equal(similar.name, 'Runner 6');
  assert.match(similar.summary.join(' '), /You Might Also Like/);
  assert.ok(listed.candidates.every((c) => Number.isInteger(c.score) && c.score >= 0 && c.score <= 100 && c.country === 'US' && typeof c.generic === 'boolean' && !Number.isNaN(Date.parse(c.first_seen))));
  assert.ok(listed.candidates.every((c) => ![100000001, 200000003].includes(c.app_id)), 'never the own app or a watched one');
  const entered = listed.candidates.find((c) => c.app_id === 200000002);
  assert.deepEqual(entered.signals, ['keyword_entry']);
  assert.match(entered.summary[0], /^entered the top 10 for “run tracker” at #(9|10)$/);
  assert.deepEqual(listed.candidates.map((c) => c.score), listed.candidates.map((c) => c.score).sort((a, b) => b - a), 'strongest first');

  const alerts = second.events.filter((e) => e.type === 'new_competitor');
  const above = listed.candidates.filter((c) => c.score >= 10).map((c) => c.app_id).sort();
  assert.deepEqual(alerts.map((e) => e.app_id).sort(), above, 'an alert for each candidate at the threshold or above');
  const alert = alerts.find((e) => e.app_id === 300000015);
  assert.deepEqual([alert.subject, Object.keys(alert.detail).includes('score')], ['300000015 Runner 6', true]);

  const third = (await sync(engine, { own_app_ids: [Number(OWN)], own_country: 'US' })).value;
  assert.ok(!third.events.some((e) => e.type === 'new_competitor' && alerts.some((a) => a.app_id === e.app_id)), 'each app alerts once');

  await engine.call('new_competitor_action', { app_id: 300000015, country: 'US', action: 'dismiss' });
  const other = listed.candidates.find((c) => c.app_id !== 300000015);
  await engine.call('new_competitor_action', { app_id: other.app_id, country: 'US', action: 'watch' });
  const after = (await engine.call('list_new_competitors', { country: 'US', limit: 50 })).value.candidates.map((c) => c.app_id);
  assert.ok(!after.includes(300000015) && !after.includes(other.app_id));
  const watched = (await engine.call('watch_list')).value.apps.map((a) => [a.app_id, a.country]);
  assert.deepEqual(watched.at(-1), [other.app_id, 'US']);
});

test('a high threshold lists candidates without alerting', async (t) => {
  const { engine } = await startEngine(t);
  await engine.call('watch_add', { kind: 'keyword', keyword: 'run tracker', app_id: OWN, country: 'US' });
  await engine.call('new_competitor_settings', { alert_threshold: 100 });
  await sync(engine, { own_app_ids: [Number(OWN)], own_country: 'US' });
  const second = (await sync(engine, { own_app_ids: [Number(OWN)], own_country: 'US' })).value;
  assert.deepEqual(second.events.filter((e) => e.type === 'new_competitor'), []);
  assert.ok((await engine.call('list_new_competitors', { country: 'US', limit: 5 })).value.candidates.length > 0);
});

test('the alert threshold keeps the last choice, whatever order the writes arrive in, for every engine of the folder', async (t) => {
  const home = tempHome(t);
  const { engine } = await startEngine(t, { home });
  const read = async (e = engine) => (await e.call('new_competitor_settings', {})).value.alert_threshold;
  assert.equal(await read(), 60, 'the default');

  // Chosen at 10:00:02 but arriving first; the older choice arriving later changes nothing.
  const newer = (await engine.call('new_competitor_settings', { alert_threshold: 80, chosen_at: '2025-06-03T10:00:02.000Z' })).value;
  const older = (await engine.call('new_competitor_settings', { alert_threshold: 70, chosen_at: '2025-06-03T10:00:01.000Z' })).value;
  assert.deepEqual([newer.applied, older.applied, older.alert_threshold], [true, false, 80]);
  const sameTime = { chosen_at: '2025-06-03T10:00:03.000Z' };
  await engine.call('new_competitor_settings', { alert_threshold: 40, seq: 2, ...sameTime });
  await engine.call('new_competitor_settings', { alert_threshold: 35, seq: 1, ...sameTime });
  assert.equal(await read(), 40, 'at the same time the higher sequence wins');

  // Clicks without an order of their own: the engine keeps them in arrival order.
  const clicks = [45, 50, 55, 60, 65, 70, 75, 80, 85, 90];
  await Promise.all(clicks.map((value) => engine.call('new_competitor_settings', { alert_threshold: value })));
  assert.equal(await read(), 90);

  // A per-app engine shares the value with the app's own engine.
  const { engine: perApp } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: OWN } });
  assert.equal(await read(perApp), 90);
  await perApp.call('new_competitor_settings', { alert_threshold: 25 });
  assert.equal(await read(), 25);
  assert.equal((await perApp.call('list_new_competitors', { country: 'US', limit: 5 })).value.alert_threshold, 25);
  const bad = await engine.call('new_competitor_settings', { alert_threshold: 101 });
  assert.equal(bad.value.error.code, 'VALIDATION_FAILED');
});

test('a choice dated in the future or with a loose date is refused and never locks the threshold', async (t) => {
  const home = tempHome(t);
  const { engine } = await startEngine(t, { home });
  const read = async () => (await engine.call('new_competitor_settings', {})).value.alert_threshold;
  const future = new Date(Date.now() + 3_600_000).toISOString();
  for (const chosen_at of [future, 'x 9999', '9999', '2025-06-03', '2025-02-30T10:00:00Z', '2025-06-03T24:00:00Z', '2025-06-03T10:00:00']) {
    const refused = await engine.call('new_competitor_settings', { alert_threshold: 5, chosen_at });
    assert.equal(refused.value.error?.code, 'VALIDATION_FAILED', chosen_at);
  }
  assert.equal(await read(), 60);
  const offset = await engine.call('new_competitor_settings', { alert_threshold: 30, chosen_at: '2025-06-03T12:00:00.5+02:00' });
  assert.equal(offset.value.applied, true, 'an offset time is a strict time too');

  // A future date stored before such dates were refused outranks no later choice.
  const db = new Database(path.join(home, 'aso.db'));
  db.prepare("UPDATE engine_settings SET value = '95', chosen_at = '9999-01-01T00:00:00.000Z'").run();
  db.close();
  assert.equal(await read(), 95);
  assert.equal((await engine.call('new_competitor_settings', { alert_threshold: 40 })).value.applied, true);
  assert.equal(await read(), 40);
});
