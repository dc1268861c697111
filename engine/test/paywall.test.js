// Paywall analytics over the Superwall stand-in: the answer's figures and
// comparison, the breakdown, the mapping, the cache and the stale answer,
// and the stand-in run as a process of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { ENGINE_ROOT, NODE, startEngine } from './helpers/engine.js';
import { fakeSuperwall, sampleEvents } from './helpers/fake-superwall.js';
import { analyticsHarness } from './helpers/analytics-harness.js';

const OWN = '123';
const APPLICATION = '77';
const KEYS = ['app_id', 'organization_id', 'application_id', 'environment', 'data_mode', 'start', 'end', 'status', 'freshness', 'collected_at',
  'partial_period', 'provisional', 'totals', 'previous', 'comparison', 'daily', 'groups', 'supported_dimensions', 'limitations', 'breakdown_truncated'];

function superwallEnv(fake, extra = {}) {
  return { ASO_SUPERWALL_BASE_URL: fake.url, ASO_SUPERWALL_ORGANIZATION_ID: fake.organization, ASO_SUPERWALL_API_KEY: fake.apiKey, ASO_SUPERWALL_APP_ID: OWN, ASO_SUPERWALL_APPLICATION_ID: APPLICATION, ...extra };
}

const day = (d, opened, converted, extra = {}) => ({ day: d, sandbox: false, paywall: 'annual', placement: 'onboarding', opened, converted, ...extra });
const users = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}${i}`);

test('the answer holds both periods, the change between them and each day, as numbers', async (t) => {
  const sw = await fakeSuperwall(t);
  const h = await analyticsHarness(t, { env: superwallEnv(sw) });
  // Previous week 03-01..03-07: 40 users, 4 converted. This week 03-08..03-14: 50 users (a
  // user on two days counts once), 10 converted; nobody on 03-10; sandbox events apart.
  sw.addEvents(APPLICATION, [
    day('2026-03-02', users('p', 40), users('p', 4)),
    day('2026-03-08', users('a', 30), users('a', 6)),
    day('2026-03-09', users('a', 10), []),
    day('2026-03-11', users('b', 20), users('b', 4), { placement: 'settings', paywall: 'monthly' }),
    day('2026-03-12', users('x', 500), users('x', 500), { sandbox: true }),
  ]);
  const answer = await h.ok('get_paywall_analytics', { app_id: OWN, start: '2026-03-08', end: '2026-03-14', environment: 'production', refresh: false });
  assert.deepEqual(Object.keys(answer).filter((k) => KEYS.includes(k)).sort(), [...KEYS].sort());
  assert.deepEqual([answer.organization_id, answer.application_id, answer.status, answer.freshness], ['4242', APPLICATION, 'ready', 'live']);
  assert.deepEqual(answer.totals, { paywall_users: 50, converted_users: 10, conversion_rate_pct: 20 });
  assert.deepEqual(answer.previous, { paywall_users: 40, converted_users: 4, conversion_rate_pct: 10 });
  assert.deepEqual(answer.comparison, {
    start: '2026-03-01', end: '2026-03-07',
    change_pct: { paywall_users: 25, converted_users: 150, conversion_rate_pct: 100 },
    conversion_rate_change_pp: 10,
  });
  assert.deepEqual(answer.daily.map((d) => [d.date, d.paywall_users, d.converted_users, d.conversion_rate_pct]), [
    ['2026-03-08', 30, 6, 20], ['2026-03-09', 10, 0, 0], ['2026-03-10', 0, 0, null], ['2026-03-11', 20, 4, 20],
    ['2026-03-12', 0, 0, null], ['2026-03-13', 0, 0, null], ['2026-03-14', 0, 0, null],
  ]);
  assert.deepEqual([answer.partial_period, answer.provisional, answer.daily.at(-1).provisional, answer.daily[0].provisional], [false, true, true, false]);
  assert.deepEqual([answer.groups, answer.breakdown_truncated, answer.supported_dimensions], [[], false, ['paywall', 'placement']]);

  const sandbox = await h.ok('get_paywall_analytics', { app_id: OWN, start: '2026-03-08', end: '2026-03-14', environment: 'sandbox' });
  assert.deepEqual(sandbox.totals, { paywall_users: 500, converted_users: 500, conversion_rate_pct: 100 });
  assert.equal(sandbox.comparison.change_pct.paywall_users, null, 'no previous users: no change');
  assert.equal(Object.hasOwn(sandbox.comparison, 'conversion_rate_change_pp'), false);
  for (const { sql } of sw.queries) assert.doesNotMatch(sql, /production|sandbox/, 'the environment reaches the query only as 0 or 1');

  // A period that reaches today is partial; one with no users is empty, with no rate.
  const today = await h.ok('get_paywall_analytics', { app_id: OWN, start: '2026-03-09', end: '2026-03-15' });
  assert.deepEqual([today.status, today.partial_period], ['partial', true]);
  const empty = await h.ok('get_paywall_analytics', { app_id: OWN, start: '2026-01-01', end: '2026-01-07' });
  assert.equal(empty.status, 'empty');
  assert.deepEqual(empty.totals, { paywall_users: 0, converted_users: 0, conversion_rate_pct: null });
  const future = await h.ok('get_paywall_analytics', { app_id: OWN, start: '2026-03-14', end: '2026-03-16' });
  assert.deepEqual(future.daily.map((d) => d.paywall_users), [0, 0, null], 'a day still to come has no figures yet');
});

test('the breakdown leads with the largest groups and says when it cut more', async (t) => {
  const sw = await fakeSuperwall(t);
  const h = await analyticsHarness(t, { env: superwallEnv(sw) });
  sw.addEvents(APPLICATION, sampleEvents('2026-02-01', 40));
  const args = { app_id: OWN, start: '2026-02-13', end: '2026-03-14', environment: 'production', refresh: false };
  const cut = await h.ok('get_paywall_breakdown', { ...args, by: 'placement', limit: 2 });
  assert.equal(cut.breakdown_truncated, true);
  assert.deepEqual(cut.groups.map((g) => g.key), ['onboarding', 'settings']);
  assert.ok(cut.groups[0].paywall_users >= cut.groups[1].paywall_users);
  assert.ok(cut.groups.every((g) => Number.isFinite(g.paywall_users) && Number.isFinite(g.conversion_rate_pct)));
  const whole = await h.ok('get_paywall_breakdown', { ...args, by: 'paywall', limit: 100 });
  assert.deepEqual([whole.breakdown_truncated, whole.groups.map((g) => g.key).sort()], [false, ['annual_offer', 'monthly_plain']]);
  assert.deepEqual(whole.totals, cut.totals);
  for (const [extra, code] of [[{ by: 'country' }, 'VALIDATION_FAILED'], [{ by: 'paywall', limit: 0 }, 'VALIDATION_FAILED'], [{ environment: 'staging', by: 'paywall' }, 'VALIDATION_FAILED']]) {
    assert.equal((await h.failure('get_paywall_breakdown', { ...args, ...extra })).code, code, JSON.stringify(extra));
  }
});

test('an app without a Superwall application is told to map it, and nothing is asked', async (t) => {
  const sw = await fakeSuperwall(t);
  const args = { app_id: OWN, start: '2026-03-08', end: '2026-03-14', environment: 'production', refresh: false };
  const cases = [
    ['another app mapped', { ASO_SUPERWALL_APP_ID: '999' }, 'MAPPING_REQUIRED'],
    ['no application', { ASO_SUPERWALL_APPLICATION_ID: '' }, 'MAPPING_REQUIRED'],
    ['an application id that is no number', { ASO_SUPERWALL_APPLICATION_ID: '77 OR 1=1' }, 'MAPPING_REQUIRED'],
    ['not connected', { ASO_SUPERWALL_API_KEY: '' }, 'AUTHENTICATION_REQUIRED'],
  ];
  for (const [label, env, code] of cases) {
    const h = await analyticsHarness(t, { env: superwallEnv(sw, env) });
    for (const name of ['get_paywall_analytics', 'get_paywall_breakdown']) {
      const error = await h.failure(name, { ...args, by: 'paywall' });
      assert.equal(error.code, code, `${label}: ${name}`);
      if (code === 'MAPPING_REQUIRED') assert.match(`${error.message} ${error.hint}`, /Map the selected app/, label);
    }
  }
  const refused = await analyticsHarness(t, { env: superwallEnv(sw) });
  assert.equal((await refused.failure('get_paywall_analytics', { ...args, start: '2026-03-15' })).code, 'VALIDATION_FAILED', 'start after end');
  assert.equal(sw.queries.length, 0);
});

test('recent answers are served again, refresh reads anew, and an unreachable Superwall shows the last answer as stale', async (t) => {
  const sw = await fakeSuperwall(t);
  const h = await analyticsHarness(t, { env: superwallEnv(sw) });
  sw.addEvents(APPLICATION, [day('2026-03-09', users('a', 10), users('a', 1))]);
  const args = { app_id: OWN, start: '2026-03-08', end: '2026-03-14', environment: 'production' };
  const first = await h.ok('get_paywall_analytics', { ...args, refresh: false });
  const asked = sw.queries.length;
  const again = await h.ok('get_paywall_analytics', { ...args, refresh: false });
  assert.deepEqual([again.freshness, again.collected_at, sw.queries.length], ['cached', first.collected_at, asked]);

  sw.addEvents(APPLICATION, [day('2026-03-10', users('b', 5), [])]);
  h.advance(60_000);
  const fresh = await h.ok('get_paywall_analytics', { ...args, refresh: true });
  assert.deepEqual([fresh.freshness, fresh.totals.paywall_users], ['live', 15]);
  assert.ok(sw.queries.length > asked);

  sw.setFault('serverError', 100);
  h.advance(60_000);
  const stale = await h.ok('get_paywall_analytics', { ...args, refresh: true });
  assert.deepEqual([stale.status, stale.freshness, stale.collected_at, stale.totals.paywall_users], ['stale', 'stale', fresh.collected_at, 15]);
  assert.match(stale.limitations[0], /couldn't be reached/);
  const never = await h.failure('get_paywall_analytics', { ...args, start: '2026-03-01', refresh: true });
  assert.equal(never.code, 'SERVICE_UNAVAILABLE', 'nothing earlier to show');

  for (const [kind, code] of [['unauthorized', 'AUTHENTICATION_REQUIRED'], ['forbidden', 'ACCESS_DENIED'], ['exception', 'SERVICE_UNAVAILABLE']]) {
    sw.clearFaults();
    sw.setFault(kind, 100);
    assert.equal((await h.failure('get_paywall_analytics', { ...args, start: '2026-02-01', refresh: true })).code, code, kind);
  }
});

test('the stand-in runs as a program for other test suites and an engine process reads it', async (t) => {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'test/helpers/fake-superwall-server.mjs'), '4242', 'sw_key'], { stdio: ['pipe', 'pipe', 'inherit'] });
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
  const control = await fetch(`${url}/_control/events`, { method: 'POST', body: JSON.stringify({ application_id: APPLICATION, sample: { start: '2026-01-01', days: 400 } }) });
  assert.equal((await control.json()).ok, true);
  const { engine } = await startEngine(t, { env: { ASO_SUPERWALL_BASE_URL: url, ASO_SUPERWALL_ORGANIZATION_ID: '4242', ASO_SUPERWALL_API_KEY: 'sw_key', ASO_SUPERWALL_APP_ID: OWN, ASO_SUPERWALL_APPLICATION_ID: APPLICATION } });
  const { isError, value } = await engine.call('get_paywall_breakdown', { app_id: OWN, start: '2026-11-01', end: '2026-11-30', environment: 'production', refresh: false, by: 'paywall', limit: 100 });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.daily.length, value.groups.length, typeof value.totals.paywall_users], [30, 2, 'number']);
  const { queries } = await (await fetch(`${url}/_control/queries`)).json();
  assert.equal(queries.length, 4);
});
