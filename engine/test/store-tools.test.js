// Store data tools over the fixture source, and the ownership check against a
// local stand-in for App Store Connect.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startEngine, tempHome } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';

function pick(object, keys) {
  return Object.fromEntries(keys.filter((key) => key in object).map((key) => [key, object[key]]));
}

test('get_app_details returns the app row, with page data on request', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('get_app_details', { app: '100000001', country: 'US', include_page_data: false });
  assert.equal(isError, false);
  const app = value.app;
  assert.equal(app.app_id, 100000001);
  assert.equal(app.name, 'Pulse Fitness Tracker');
  assert.equal(app.developer, 'Orvane Test Labs');
  assert.equal(app.category, 'Health & Fitness');
  assert.equal(app.free, true);
  assert.equal(app.icon, 'https://is1-ssl.mzstatic.com/image/thumb/100000001/512x512bb.jpg');
  assert.equal(app.last_updated, '2024-05-01T10:00:00.000Z');
  assert.match(app.description, /move more/, 'the description comes even without page data: storefronts are compared by it');
  assert.deepEqual(app.languages, ['EN', 'DE', 'FR'], 'the languages too: the localisation workspace compares rivals by them');
  assert.ok(!Object.values(app).includes(null), 'missing values are left out, not null');

  const page = (await engine.call('get_app_details', { app: 100000001, country: 'us', include_page_data: true })).value.app;
  assert.match(page.description, /move more/);
  assert.deepEqual(page.languages, ['EN', 'DE', 'FR']);
  assert.equal(page.screenshots.length, 1);
});

test('get_app_details: what the detail sheet shows, with the page read unless asked not to', async (t) => {
  const { engine } = await startEngine(t);
  const sheet = (await engine.call('get_app_details', { app: '200000003', country: 'US' })).value;
  assert.deepEqual(pick(sheet.app, ['url', 'content_rating', 'min_os_version', 'release_date', 'size_bytes', 'subtitle']), {
    url: 'https://apps.apple.com/us/app/id200000003',
    content_rating: '4+',
    min_os_version: '16.0',
    release_date: '2020-01-15T08:00:00.000Z',
    size_bytes: 48234496,
    subtitle: 'Daily workouts in minutes',
  });
  assert.deepEqual(sheet.monetization, { model: 'freemium', in_app_purchases: [{ name: 'Premium', price: '$9.99' }] });
  assert.deepEqual(sheet.version_history, [
    { version: '7.4', date: '2024-05-01', notes: 'Faster start.' },
    { version: '7.3', date: '2024-03-12', notes: 'New workouts.' },
    { version: '7.2', date: '2024-01-08' },
  ]);

  // Without the page: the price alone tells the model, and the current version is the history.
  const rows = (await engine.call('get_app_details', { app: '200000002', country: 'US', include_page_data: false })).value;
  assert.deepEqual(rows.monetization, { model: 'paid' });
  assert.equal(rows.version_history.length, 1);
  assert.equal(rows.version_history[0].version, rows.app.version);
  const noPurchases = (await engine.call('get_app_details', { app: '100000001', country: 'US' })).value;
  assert.deepEqual(noPurchases.monetization, { model: 'free', in_app_purchases: [] }, 'the page lists none');

  const missing = await engine.call('get_app_details', { app: '123456789', country: 'US' });
  assert.deepEqual([missing.isError, missing.value.error.code], [true, 'APP_NOT_FOUND']);
});

test('compare_apps keeps the order asked and lists unknown apps apart', async (t) => {
  const { engine } = await startEngine(t);
  const { value } = await engine.call('compare_apps', { apps: ['200000003', '123456789', '100000001', '200000003'], country: 'US', description_chars: 0 });
  assert.deepEqual(value.apps.map((a) => a.app_id), [200000003, 100000001]);
  assert.deepEqual(value.not_found, [123456789]);
  assert.ok(value.apps.every((a) => a.description === undefined));
  const described = (await engine.call('compare_apps', { apps: ['100000001'], description_chars: 5 })).value;
  assert.equal(described.apps[0].description, 'Pulse');
});

test('get_data_capabilities reports each source and whether it is configured', async (t) => {
  const bare = await startEngine(t);
  const { connections } = (await bare.engine.call('get_data_capabilities')).value;
  assert.deepEqual(connections.map((c) => c.id), ['public', 'asc', 'apple_ads', 'revenuecat', 'superwall']);
  assert.deepEqual(connections.map((c) => c.configured), [true, false, false, false, false]);
  for (const c of connections) {
    assert.equal(typeof c.name, 'string');
    assert.equal(typeof c.requires_credentials, 'boolean');
    assert.ok(Array.isArray(c.missing_without_it) && Array.isArray(c.known_limitations));
  }

  const withKeys = await startEngine(t, { env: { ASO_REVENUECAT_SECRET_KEY: 'sk_test', ASO_ASC_ISSUER_ID: 'i', ASO_ASC_KEY_ID: 'k' } });
  const configured = Object.fromEntries((await withKeys.engine.call('get_data_capabilities')).value.connections.map((c) => [c.id, c.configured]));
  assert.equal(configured.revenuecat, true);
  assert.equal(configured.asc, false, 'App Store Connect needs its private key too');
});

test('verify_app_ownership asks App Store Connect with a signed token', async (t) => {
  const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const pem = privateKey.export({ type: 'pkcs8', format: 'pem' });
  const asc = await fakeConnect(t, publicKey, { script: { '1500000001': ['agreement'] } });
  const { engine } = await startEngine(t, {
    env: { ASO_ASC_BASE_URL: asc.url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: pem },
  });

  const owned = (await engine.call('verify_app_ownership', { app_id: '100000001' })).value;
  assert.deepEqual([owned.owned, owned.name], [true, 'Pulse Fitness Tracker']);
  assert.deepEqual([asc.seen[0].kid, asc.seen[0].claims.iss], ['KEY123', 'issuer-1']);
  assert.ok(asc.seen[0].claims.exp - asc.seen[0].claims.iat <= 1200);

  const other = (await engine.call('verify_app_ownership', { app_id: '200000002' })).value;
  assert.equal(other.owned, false);
  assert.equal(other.message, "App 200000002 isn't in your App Store Connect account.");

  const agreement = await engine.call('verify_app_ownership', { app_id: '1500000001' });
  assert.equal(agreement.isError, true);
  assert.equal(agreement.value.error.code, 'AGREEMENT_REQUIRED');
  assert.match(agreement.value.error.message, /Account Holder must sign in to App Store Connect, open Business and accept them/);

  const { engine: wrongKey } = await startEngine(t, {
    env: { ASO_ASC_BASE_URL: asc.url, ASO_ASC_ISSUER_ID: 'i', ASO_ASC_KEY_ID: 'K', ASO_ASC_PRIVATE_KEY: generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey.export({ type: 'pkcs8', format: 'pem' }) },
  });
  const refused = await wrongKey.call('verify_app_ownership', { app_id: '100000001' });
  assert.equal(refused.value.error.code, 'AUTHENTICATION_REQUIRED');
  assert.match(refused.value.error.message, /Check the key in Integrations\.$/);

  const { engine: badKey } = await startEngine(t, { env: { ASO_ASC_ISSUER_ID: 'i', ASO_ASC_KEY_ID: 'K', ASO_ASC_PRIVATE_KEY: 'not a key' } });
  const unreadable = await badKey.call('verify_app_ownership', { app_id: '100000001' });
  assert.equal(unreadable.value.error.code, 'AUTHENTICATION_REQUIRED');
  assert.match(unreadable.value.error.message, /Check the key in Integrations\.$/);
  assert.doesNotMatch(unreadable.text, /not a key/, 'the key itself never appears in an answer');
});

test('verify_app_ownership without App Store Connect says it is not connected', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('verify_app_ownership', { app_id: '100000001' });
  assert.equal(isError, false);
  assert.equal(value.owned, false);
  // Integrations holds the form that connects it.
  assert.equal(value.message, "App Store Connect isn't connected, so Orvane can't confirm that app 100000001 is yours. Connect App Store Connect in Integrations.");
});

test('a temporary counter file left by a killed engine is cleared by the next writer', async (t) => {
  const home = tempHome(t);
  const dead = spawnSync(process.execPath, ['-e', '']).pid; // has exited by now
  const leftovers = {
    [`fixture-checks.json.${dead}.tmp`]: false,
    [`fixture-checks.json.${process.pid}.tmp`]: true, // a process still running may yet rename it
    [`other.json.${dead}.tmp`]: true,
    [`fixture-checks.json.${dead}.tmp.keep`]: true,
  };
  for (const name of Object.keys(leftovers)) fs.writeFileSync(path.join(home, name), '{}');
  const { engine } = await startEngine(t, { home });
  await engine.call('get_app_details', { app: '100000001', country: 'US' });
  for (const [name, stays] of Object.entries(leftovers)) assert.equal(fs.existsSync(path.join(home, name)), stays, name);
  assert.equal(JSON.parse(fs.readFileSync(path.join(home, 'fixture-checks.json'), 'utf8'))['lookup/100000001'], 1);
});
