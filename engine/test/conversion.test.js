// Conversion analytics: the synthetic sample, and the reports of App Store
// Connect's stand-in enabled, synced in steps and read back, with the figures
// a missing report leaves null.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ENGINE_ROOT, NODE, startEngine, tempHome } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { analyticsHarness } from './helpers/analytics-harness.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });
const OWN = '100000001';
const METRICS = ['impressions', 'product_page_views', 'first_time_downloads', 'redownloads', 'total_downloads', 'download_to_page_view_rate_pct'];

function connectEnv(url) {
  return { ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM };
}

// The strict shape the app decodes: every member of its type, figures numbers or null.
function assertShape(answer, requestedDays) {
  for (const key of ['app_id', 'data_mode', 'status']) assert.equal(typeof answer[key], 'string', key);
  const figures = (object, where) => {
    for (const key of METRICS) assert.ok(object[key] === null || Number.isFinite(object[key]), `${where}.${key} is ${JSON.stringify(object[key])}`);
  };
  figures(answer.totals, 'totals');
  assert.equal(answer.daily.length, requestedDays);
  for (const day of answer.daily) {
    assert.match(day.date, /^\d{4}-\d{2}-\d{2}$/);
    for (const key of ['engagement', 'downloads', 'provisional']) assert.equal(typeof day[key], 'boolean');
    figures(day, day.date);
  }
  for (const group of answer.groups) {
    assert.equal(typeof group.key, 'string');
    figures(group, group.key);
  }
  for (const key of ['days_with_data', 'matched_days', 'requested_days']) assert.ok(Number.isInteger(answer.coverage[key]), key);
  assert.equal(answer.coverage.requested_days, requestedDays);
  for (const key of ['limitations', 'available_territories', 'available_sources']) assert.ok(answer[key].every((text) => typeof text === 'string'), key);
}

test('sample data needs no account, reads "0" as no app, and behaves like real reports', async (t) => {
  const { engine } = await startEngine(t);
  const ask = async (args) => {
    const { isError, value } = await engine.call('get_conversion_analytics', { app_id: '0', start: '2025-02-13', end: '2025-03-14', by: 'territory', sample: true, ...args });
    assert.equal(isError, false, JSON.stringify(value));
    return value;
  };
  const all = await ask({});
  assertShape(all, 30);
  assert.equal(all.data_mode, 'sample');
  assert.equal(all.app_id, '0');
  assert.deepEqual(all.coverage, { days_with_data: 30, matched_days: 30, requested_days: 30 });
  assert.deepEqual(all.groups.map((g) => g.key).sort(), all.available_territories);
  assert.equal(all.groups.reduce((sum, g) => sum + g.product_page_views, 0), all.totals.product_page_views, 'the groups split the totals');
  assert.equal(all.totals.total_downloads, all.totals.first_time_downloads + all.totals.redownloads);
  assert.equal(all.last_sync, null);

  // A filter narrows the figures, never the choices; the same days read the same in any period.
  const us = await ask({ territory: 'US', by: 'source' });
  assert.equal(us.totals.product_page_views, all.groups.find((g) => g.key === 'US').product_page_views);
  assert.deepEqual(us.available_territories, all.available_territories);
  const week = await ask({ start: '2025-03-08', end: '2025-03-14' });
  assert.deepEqual(week.daily, all.daily.slice(-7));

  const refused = await engine.call('get_conversion_analytics', { app_id: '0', start: '2025-02-13', end: '2025-03-14', by: 'source' });
  assert.equal(refused.value.error.code, 'VALIDATION_FAILED', '"0" is no app outside the sample');
});

test('periods and dimensions that cannot be read are refused with a reason', async (t) => {
  const h = await analyticsHarness(t);
  const cases = [
    [{ start: '2025-03-14', end: '2025-03-08' }, /start date 2025-03-14 is after the end date 2025-03-08/],
    [{ start: '2025-02-30', end: '2025-03-08' }, /"start" must be a date/],
    [{ start: '2025-03-01', end: '14.03.2025' }, /"end" must be a date/],
    [{ start: '2023-01-01', end: '2025-03-08' }, /longer than 366 days/],
    [{ start: '2025-03-01', end: '2025-03-08', by: 'country' }, /by/],
  ];
  for (const [args, message] of cases) {
    const error = await h.failure('get_conversion_analytics', { app_id: OWN, sample: true, ...args });
    assert.equal(error.code, 'VALIDATION_FAILED', JSON.stringify(args));
    assert.match(error.message, message);
  }
  for (const name of ['sync_conversion_analytics', 'get_paywall_analytics']) {
    assert.equal((await h.failure(name, { app_id: OWN, start: '2025-03-14', end: '2025-03-08' })).code, 'VALIDATION_FAILED', name);
  }
});

test('reports are enabled once, synced twenty instances at a time, and read back without inventing zeros', async (t) => {
  const asc = await fakeConnect(t, publicKey);
  const h = await analyticsHarness(t, { env: connectEnv(asc.url) });
  const period = { app_id: OWN, start: '2026-02-13', end: '2026-03-14' };
  const read = (args = {}) => h.ok('get_conversion_analytics', { ...period, by: 'source', ...args });

  let answer = await read();
  assertShape(answer, 30);
  assert.equal(answer.status, 'empty');
  assert.deepEqual(answer.coverage, { days_with_data: 0, matched_days: 0, requested_days: 30 });
  assert.ok(METRICS.every((key) => answer.totals[key] === null), 'no reports: every figure missing, none 0');
  assert.equal(answer.last_sync, null);

  // No report request yet: the sync says setup is needed, and the answer carries it.
  let synced = await h.ok('sync_conversion_analytics', period);
  assert.deepEqual([synced.setup_required, synced.remaining_instances], [true, 0]);
  assert.deepEqual((await read()).last_sync, { setup_required: true, remaining_instances: 0, errors: [] });

  assert.equal((await h.failure('enable_conversion_reports', { app_id: OWN, confirmed: false })).code, 'VALIDATION_FAILED');
  assert.equal((await h.failure('enable_conversion_reports', { app_id: OWN, confirmed: true }, { progressToken: 'P' })).code, 'USER_APPROVAL_REQUIRED');
  asc.setAnalyticsRole(OWN, 'member');
  const denied = await h.failure('enable_conversion_reports', { app_id: OWN, confirmed: true });
  assert.equal(denied.code, 'ACCESS_DENIED');
  assert.match(denied.message, /Admin/);
  asc.setAnalyticsRole(OWN, 'admin');
  const enabled = await h.ok('enable_conversion_reports', { app_id: OWN, confirmed: true });
  assert.deepEqual([enabled.enabled, enabled.already_enabled, typeof enabled.request_id], [true, false, 'string']);
  const posts = () => asc.reportRequests.filter((r) => r.method === 'POST').length;
  const asked = posts();
  assert.deepEqual(await h.ok('enable_conversion_reports', { app_id: OWN, confirmed: true }), { ...enabled, already_enabled: true });
  assert.equal(posts(), asked, 'an enabled app is not asked again');
  assert.equal((await read()).last_sync.setup_required, false);

  // 30 days of both reports, the downloads report missing on one day: 59 instances.
  asc.addReportDays(OWN, '2026-02-13', 30, { skipDownloads: ['2026-03-01'] });
  const remaining = [];
  for (let i = 0; i < 3; i += 1) {
    synced = await h.ok('sync_conversion_analytics', period);
    remaining.push(synced.remaining_instances);
    assert.equal((await read()).last_sync.remaining_instances, synced.remaining_instances);
  }
  assert.deepEqual(remaining, [39, 19, 0]);
  assert.equal(synced.imported_instances, 19);
  assert.ok(asc.fileRequests.length >= 59 && asc.fileRequests.every((r) => r.authorization === null), 'report files are fetched without the token');

  answer = await read();
  assertShape(answer, 30);
  assert.equal(answer.data_mode, 'app_store_connect');
  assert.equal(answer.status, 'partial');
  assert.deepEqual(answer.coverage, { days_with_data: 30, matched_days: 29, requested_days: 30 });
  // Each day: 4 rows of 100+i impressions, 40 views, 10 first-time and 2 re-downloads; taps,
  // updates and another app's rows are left out.
  const first = answer.daily[0];
  assert.deepEqual(METRICS.map((k) => first[k]), [400, 160, 40, 8, 48, 30]);
  const gap = answer.daily.find((d) => d.date === '2026-03-01');
  assert.deepEqual([gap.engagement, gap.downloads, gap.product_page_views, gap.total_downloads, gap.download_to_page_view_rate_pct], [true, false, 160, null, null]);
  assert.deepEqual([answer.totals.product_page_views, answer.totals.total_downloads, answer.totals.download_to_page_view_rate_pct], [4800, 29 * 48, 30]);
  assert.deepEqual(answer.daily.slice(-4).map((d) => d.provisional), [false, true, true, true], 'the last three days can change');
  assert.deepEqual(answer.available_territories, ['GB', 'US']);
  assert.deepEqual(answer.available_sources, ['App Store search', 'Web referrer']);

  const byTerritory = await read({ by: 'territory', source: 'Web referrer' });
  assert.deepEqual(byTerritory.groups.map((g) => [g.key, g.product_page_views]), [['GB', 1200], ['US', 1200]]);
  assert.equal(byTerritory.totals.product_page_views, 2400);
  assert.equal(byTerritory.source, 'Web referrer');
  const nothing = await read({ territory: 'FR' });
  assert.deepEqual([nothing.totals.product_page_views, nothing.daily[0].impressions, nothing.groups], [0, 0, []], 'a report without rows for a group means none that day');

  // The listing history's daily table gets the same days, per territory.
  const rows = await h.ctx.read(({ pageReports }) => pageReports.range(Number(OWN), 'US', '2026-03-01', '2026-03-02'));
  assert.deepEqual([...rows.values()].map((r) => [r.day, r.page_views, r.downloads]), [['2026-03-01', 80, null], ['2026-03-02', 80, 24]]);
});

test('a damaged report file is reported and skipped, the saved data kept, and tried again', async (t) => {
  const asc = await fakeConnect(t, publicKey);
  const h = await analyticsHarness(t, { env: connectEnv(asc.url) });
  asc.enableReports(OWN);
  asc.addReportDays(OWN, '2026-03-10', 2);
  asc.addReportInstance(OWN, 'downloads', { processingDate: '2026-03-12', rows: [], damaged: true });
  const period = { app_id: OWN, start: '2026-03-10', end: '2026-03-12' };
  let synced = await h.ok('sync_conversion_analytics', period);
  assert.equal(synced.imported_instances, 4);
  assert.equal(synced.errors.length, 1);
  assert.match(synced.errors[0], /^Downloads report of 2026-03-12: .*damaged/);
  const answer = await h.ok('get_conversion_analytics', { ...period, by: 'device' });
  assert.deepEqual(answer.last_sync.errors, synced.errors);
  assert.deepEqual(answer.groups.map((g) => [g.key, g.total_downloads]), [['iPhone', 96]]);
  synced = await h.ok('sync_conversion_analytics', period);
  assert.deepEqual([synced.imported_instances, synced.errors.length], [0, 1], 'only the damaged one is asked again');

  // Apple restates a day in a later instance: the later reading wins, in whichever order
  // they are imported; a file without this app's rows says the day had none.
  const views = (n) => [{ Date: '2026-03-10', 'App Apple Identifier': OWN, Event: 'Page view', 'Source Type': 'App Store search', Device: 'iPhone', Territory: 'US', Counts: String(n) }];
  asc.addReportInstance(OWN, 'engagement', { processingDate: '2026-03-12', rows: views(500) });
  asc.addReportInstance(OWN, 'engagement', { processingDate: '2026-03-11', rows: views(7) });
  asc.addReportInstance(OWN, 'engagement', { processingDate: '2026-03-12', rows: [] });
  await h.ok('sync_conversion_analytics', period);
  const restated = await h.ok('get_conversion_analytics', { ...period, by: 'source' });
  assert.deepEqual(restated.daily.map((d) => [d.date, d.product_page_views, d.impressions]), [['2026-03-10', 500, 0], ['2026-03-11', 160, 404], ['2026-03-12', 0, 0]]);

  // A key App Store Connect refuses ends the sync with its reason.
  const server = await fakeConnect(t, generateKeyPairSync('ec', { namedCurve: 'P-256' }).publicKey);
  const other = await analyticsHarness(t, { env: connectEnv(server.url) });
  assert.equal((await other.failure('sync_conversion_analytics', period)).code, 'AUTHENTICATION_REQUIRED');
  const unconnected = await analyticsHarness(t);
  for (const name of ['sync_conversion_analytics', 'enable_conversion_reports']) {
    const error = await unconnected.failure(name, { ...period, confirmed: true });
    assert.equal(error.code, 'AUTHENTICATION_REQUIRED', name);
  }
});

test('the App Store Connect stand-in run as a program serves report requests and days to an engine process', async (t) => {
  const dir = tempHome(t);
  const keyFile = path.join(dir, 'key.pem');
  fs.writeFileSync(keyFile, publicKey.export({ type: 'spki', format: 'pem' }));
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'test/helpers/fake-connect-server.mjs'), keyFile], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.stdin.end());
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /^ready (http:\/\/127\.0\.0\.1:\d+)\n/.exec(text);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`stand-in ended with ${code}`)));
  });
  const control = await (await fetch(`${url}/_control/reports`, { method: 'POST', body: JSON.stringify({ app_id: OWN, enable: true, days: { start: '2026-03-01', count: 7, skip_downloads: ['2026-03-07'] } }) })).json();
  assert.deepEqual([control.ok, control.instances.length], [true, 13]);
  const { engine } = await startEngine(t, { env: connectEnv(url) });
  const period = { app_id: OWN, start: '2026-03-01', end: '2026-03-07' };
  const synced = await engine.call('sync_conversion_analytics', period);
  assert.deepEqual([synced.isError, synced.value.imported_instances, synced.value.remaining_instances], [false, 13, 0]);
  const { value } = await engine.call('get_conversion_analytics', { ...period, by: 'source' });
  assert.deepEqual(value.coverage, { days_with_data: 7, matched_days: 6, requested_days: 7 });
});
