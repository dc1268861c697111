// Store research over the recorded store answers: the top charts and a
// developer's catalogue.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine } from './helpers/engine.js';
import { pppInternationalUsd, toUsd } from '../src/store/rates.js';

test('get_top_apps: each chart in chart order, its apps with their listings', async (t) => {
  const { engine } = await startEngine(t);
  const charts = [
    ['top_free', [555000001, 200000003, 300000015, 100000001, 555000002]],
    ['top_paid', [200000002, 400000001, 555000003]],
    ['top_grossing', [555000001, 300000015, 200000002]],
  ];
  for (const [chart, ids] of charts) {
    const { isError, value } = await engine.call('get_top_apps', { chart_type: chart, country: 'AU', limit: 100 });
    assert.equal(isError, false, JSON.stringify(value));
    assert.deepEqual(value.results.map((row) => [row.app_id, row.position]), ids.map((id, i) => [id, i + 1]), chart);
    assert.ok(!JSON.stringify(value).includes('null'), 'missing values are left out');
  }

  const free = (await engine.call('get_top_apps', { chart_type: 'top_free', country: 'au', limit: 4 })).value;
  assert.equal(free.results.length, 4);
  const pulse = free.results[3];
  assert.deepEqual([pulse.name, pulse.rating_count, pulse.rating, pulse.last_updated, pulse.free, pulse.position],
    ['Pulse Fitness Tracker', 850, 4.6, '2024-05-01T10:00:00.000Z', true, 4], 'ratings and dates come from the listing');
  const unlisted = free.results[0];
  assert.deepEqual([unlisted.name, unlisted.developer, unlisted.free, unlisted.rating_count], ['Chat Wave', 'Wave Inc', true, undefined],
    'an app the lookup misses keeps what the chart says');
  const paid = (await engine.call('get_top_apps', { chart_type: 'top_paid', country: 'AU' })).value.results[0];
  assert.deepEqual([paid.price, paid.currency, paid.free], [2.99, 'USD', false]);

  const refused = [
    [{ chart_type: 'top_everything', country: 'AU' }, 'VALIDATION_FAILED'],
    [{ chart_type: 'top_free', country: 'AU', limit: 0 }, 'VALIDATION_FAILED'],
    [{ chart_type: 'top_free', country: 'GB' }, 'RESOURCE_NOT_FOUND'],
  ];
  for (const [args, code] of refused) {
    const answer = await engine.call('get_top_apps', args);
    assert.deepEqual([answer.isError, answer.value.error?.code], [true, code], JSON.stringify(args));
  }
});

test('get_developer_apps: the catalogue by any of its apps or by developer id, with its summary', async (t) => {
  const { engine } = await startEngine(t);
  const ways = [
    { app: '100000001' },
    { app: 'https://apps.apple.com/us/app/pulse-fitness-tracker/id100000001?mt=8' },
    { app: 'https://apps.apple.com/us/developer/orvane-test-labs/id100000008' },
    { app: 'pulse' },
    { app: 'Orvane Test Labs' },
    { developer_id: '100000008' },
  ];
  for (const how of ways) {
    const { isError, value } = await engine.call('get_developer_apps', { ...how, country: 'US', limit: 100 });
    assert.equal(isError, false, JSON.stringify(value));
    assert.equal(value.developer_name, 'Orvane Test Labs', JSON.stringify(how));
    assert.deepEqual(value.apps.map((app) => app.app_id), [100000001, 100000002, 100000003], JSON.stringify(how));
  }
  const { value } = await engine.call('get_developer_apps', { developer_id: 100000008, country: 'US', limit: 2 });
  assert.equal(value.apps.length, 2, 'the limit cuts the list');
  assert.deepEqual(value.portfolio, {
    app_count: 3,
    categories: { 'Health & Fitness': 2, Lifestyle: 1 },
    total_rating_count: 1010,
    most_rated_app: 'Pulse Fitness Tracker',
    free_apps: 2,
    paid_apps: 1,
    earliest_release: '2020-01-15',
    latest_release: '2023-07-20',
  }, 'the summary covers the whole catalogue');
  assert.ok(value.apps.every((app) => typeof app.name === 'string' && typeof app.icon === 'string'));

  const empty = (await engine.call('get_developer_apps', { developer_id: '900000001', country: 'US' })).value;
  assert.deepEqual([empty.developer_name, empty.apps, empty.portfolio.app_count], ['Quiet Studio', [], 0], 'a developer without apps is no failure');

  const failures = [
    [{ app: '999999999' }, 'APP_NOT_FOUND'],
    [{ developer_id: '999999999' }, 'RESOURCE_NOT_FOUND'],
    [{ app: '   ' }, 'VALIDATION_FAILED'],
    [{}, 'VALIDATION_FAILED'],
    [{ developer_id: 'abc' }, 'VALIDATION_FAILED'],
  ];
  for (const [args, code] of failures) {
    const answer = await engine.call('get_developer_apps', { ...args, country: 'US' });
    assert.deepEqual([answer.isError, answer.value.error?.code], [true, code], JSON.stringify(args));
  }
});

test('price conversions: the storefront\'s own money, another currency it sells in, and what the tables lack', () => {
  const cases = [
    // amount, currency, country -> [US dollars, international dollars]
    [2.99, 'USD', 'US', [2.99, 2.99]],
    [2.99, 'gbp', 'GB', [3.74, 4.46]],
    [0, 'EUR', 'DE', [0, 0]],
    [4.99, 'USD', 'AR', [4.99, 27.08]], // sold in dollars: first into pesos, then by what pesos buy
    [2.99, 'XYZ', 'US', [undefined, undefined]],
    [2.99, 'EUR', 'XX', [3.1, undefined]],
    [Number.NaN, 'USD', 'US', [undefined, undefined]],
    [Infinity, 'USD', 'US', [undefined, undefined]],
  ];
  for (const [amount, currency, country, expected] of cases) {
    assert.deepEqual([toUsd(amount, currency), pppInternationalUsd(amount, currency, country)], expected, `${amount} ${currency} ${country}`);
  }
});

test('get_regional_pricing: local prices with dated estimates, unlisted and failed storefronts apart', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('get_regional_pricing', { app_id: '200000002', countries: ['US', 'GB', 'DE', 'JP', 'BR', 'IN', 'gb'], base: 'US' });
  assert.equal(isError, false, JSON.stringify(value));
  const rows = value.storefronts.map(({ country, listed, price_local, currency, price_usd, ppp_adjusted_price_intl_usd_estimate, vs_base_percent_estimate }) =>
    [country, listed, price_local, currency, price_usd, ppp_adjusted_price_intl_usd_estimate, vs_base_percent_estimate]);
  assert.deepEqual(rows, [
    ['US', true, 2.99, 'USD', 2.99, 2.99, 0],
    ['GB', true, 2.99, 'GBP', 3.74, 4.46, 25.1],
    ['DE', true, 3.49, 'EUR', 3.61, 4.78, 20.7],
    ['JP', true, 500, 'JPY', 3.18, 5.26, 6.4],
    ['BR', false, undefined, undefined, undefined, undefined, undefined],
    ['IN', undefined, undefined, undefined, undefined, undefined, undefined],
  ], 'a storefront asked twice is priced once');
  assert.match(value.storefronts[5].error, /couldn't read/);
  assert.equal(value.base, 'US');
  assert.match(value.estimates.note, /estimates/);
  assert.match(value.estimates.rates_as_of, /^\d{4}-\d{2}-\d{2}$/);

  const without = (await engine.call('get_regional_pricing', { app_id: 200000002, countries: ['GB', 'JP'] })).value;
  assert.equal(without.base, 'GB', 'without US the first storefront is the base');
  assert.deepEqual(without.storefronts.map((entry) => entry.vs_base_percent_estimate), [0, -15]);

  const failures = [
    [{ app_id: '200000002', countries: ['IN'] }, 'SERVICE_UNAVAILABLE'],
    [{ app_id: '200000002', countries: [] }, 'VALIDATION_FAILED'],
    [{ app_id: '200000002', countries: ['USA'] }, 'VALIDATION_FAILED'],
    [{ app_id: 'x', countries: ['US'] }, 'VALIDATION_FAILED'],
  ];
  for (const [args, code] of failures) {
    const answer = await engine.call('get_regional_pricing', args);
    assert.deepEqual([answer.isError, answer.value.error?.code], [true, code], JSON.stringify(args));
  }
});

test('get_country_chart_map: places from the readings the sync saved, one entry per storefront', async (t) => {
  const { engine } = await startEngine(t);
  const map = async (args) => {
    const { isError, value } = await engine.call('get_country_chart_map', { app_id: 100000001, competitor_ids: [300000015, 200000002], genre: 'overall', ...args });
    assert.equal(isError, false, JSON.stringify(value));
    return new Map(value.countries.map((entry) => [entry.country, entry]));
  };
  const before = await map({ chart: 'top_free' });
  assert.equal(before.size, 55);
  assert.ok([...before.values()].every((entry) => entry.status === 'not_measured' && entry.app_position === undefined));
  assert.deepEqual(before.get('GB'), { country: 'GB', name: 'United Kingdom', status: 'not_measured', competitors: [{ app_id: 300000015, position: null }, { app_id: 200000002, position: null }] });

  await engine.call('watch_add', { kind: 'app', app_id: '1500000001', country: 'DE' });
  await engine.call('watch_add', { kind: 'keyword', keyword: 'pulse', app_id: '100000001', country: 'AU' });
  const synced = await engine.call('watch_sync', { own_app_ids: [100000001], batch_id: 'sync-map-1' });
  assert.equal(synced.isError, false, JSON.stringify(synced.value));

  const cases = [
    // chart, genre, country -> [status, own place, competitors' places]
    ['top_free', 'overall', 'AU', ['measured', 4, [3, null]]],
    ['top_free', 'overall', 'DE', ['measured', undefined, [null, null]]],
    ['top_free', 'overall', 'US', ['not_measured', undefined, [null, null]]],
    ['top_free', 'overall', 'GB', ['not_measured', undefined, [null, null]]],
    ['top_paid', 'overall', 'AU', ['measured', undefined, [null, 1]]],
    ['top_paid', 'overall', 'DE', ['not_measured', undefined, [null, null]]],
    ['top_grossing', 'overall', 'AU', ['measured', undefined, [2, 3]]],
    ['new_apps', 'overall', 'AU', ['not_measured', undefined, [null, null]]],
    ['top_free', 'Health & Fitness', 'US', ['measured', 2, [null, null]]],
  ];
  for (const [chart, genre, country, expected] of cases) {
    const entry = (await map({ chart, genre })).get(country);
    assert.deepEqual([entry.status, entry.app_position, entry.competitors.map((c) => c.position)], expected, `${chart} ${genre} ${country}`);
    assert.equal(entry.observed_at !== undefined, entry.status === 'measured');
  }

  const firstSeen = (await map({ chart: 'top_free' })).get('AU').observed_at;
  await engine.call('watch_sync', { own_app_ids: [100000001], batch_id: 'sync-map-2' });
  const again = (await map({ chart: 'top_free' })).get('AU');
  assert.deepEqual([again.app_position, again.competitors.map((c) => c.position)], [4, [3, null]], 'a second reading replaces, not adds to, the first');
  assert.ok(again.observed_at >= firstSeen);

  const refused = [
    { app_id: 100000001, chart: 'top_everything' },
    { app_id: 100000001, genre: 'Underwater Basket Weaving' },
    { app_id: 100000001, competitor_ids: ['x'] },
    { app_id: 'abc' },
  ];
  for (const args of refused) {
    const answer = await engine.call('get_country_chart_map', args);
    assert.deepEqual([answer.isError, answer.value.error?.code], [true, 'VALIDATION_FAILED'], JSON.stringify(args));
  }
});
