// The user's own listing from App Store Connect and the record of its changes,
// against the App Store Connect stand-in (in process, and as its own program).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { startEngine, tempHome, NODE, ENGINE_ROOT } from './helpers/engine.js';
import { fakeConnect, defaultListings } from './helpers/fake-connect.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });
const OWN = '100000001';

function connectEnv(url) {
  return { ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM, ASO_STORE_BACKOFF_MS: '1' };
}

// The stand-alone program, as the app's own test suites start it.
async function startServerProgram(t, args) {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'test/helpers/fake-connect-server.mjs'), ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  t.after(() => child.stdin.end());
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const first = await new Promise((resolve) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.on('exit', () => resolve(null));
  });
  return { child, first, exited };
}

test('get_my_listing reads the texts in the primary locale, or the one asked for', async (t) => {
  const asc = await fakeConnect(t, publicKey);
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });

  const { isError, value } = await engine.call('get_my_listing', { app_id: OWN });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual(value.app, { app_id: 100000001, name: 'Pulse Fitness Tracker', bundle_id: 'com.example.app100000001', primary_locale: 'en-US' });
  assert.equal(value.locale, 'en-US');
  assert.deepEqual(value.locales, ['de-DE', 'en-US']);
  assert.equal(value.app_infos[0].state, 'READY_FOR_DISTRIBUTION');
  assert.deepEqual(value.app_infos[0].fields.subtitle, { value: 'Steps, runs and heart rate' });
  assert.equal(value.versions[0].fields.keywords.value, 'fitness,tracker,steps,heart rate,running');
  assert.deepEqual(value.versions[0].fields.marketingUrl, { value: null }, 'an empty field is present as null');
  assert.deepEqual(value.unavailable_fields, []);
  assert.ok(asc.seen.every((s) => s.claims?.aud === 'appstoreconnect-v1'), 'every read is signed');

  const german = (await engine.call('get_my_listing', { app_id: 100000001, locale: 'de-DE' })).value;
  assert.deepEqual([german.locale, german.app_infos[0].fields.name.value], ['de-DE', 'Pulse Fitness']);
  assert.deepEqual(german.languages, ['de-DE', 'en-US']);
  assert.deepEqual(value.field_access.promotional_text, { can_update: true, requires_new_version: false, goes_live: 'now', reason: 'Goes live on the App Store as soon as it is applied.' });
  assert.deepEqual([value.field_access.subtitle.can_update, value.field_access.subtitle.requires_new_version], [false, true], 'no version is being prepared');
  // A language the listing lacks is empty, not another language's texts.
  const unknown = (await engine.call('get_my_listing', { app_id: OWN, locale: 'fr-FR' })).value;
  assert.deepEqual([unknown.locale, unknown.locale_missing, unknown.app_infos[0].fields, unknown.field_access.promotional_text.can_update], ['fr-FR', true, {}, false]);

  // The store's feeds carry no subtitle; the listing read gives the user's own
  // app one, in the storefront's region.
  const details = async (country) => (await engine.call('get_app_details', { app: OWN, country, include_page_data: true })).value.app;
  assert.deepEqual([(await details('US')).subtitle, (await details('DE')).subtitle, (await details('FR')).subtitle], ['Steps, runs and heart rate', 'Schritte und Puls', undefined]);

  // Once the store has shown the app, its public name comes along.
  await engine.call('get_app_details', { app: OWN, country: 'US' });
  assert.deepEqual((await engine.call('get_my_listing', { app_id: OWN })).value.public_fields, { name: 'Pulse Fitness Tracker' });
});

test('get_app_details has no subtitle for an app whose listing was never read', async (t) => {
  const { engine } = await startEngine(t);
  const { app } = (await engine.call('get_app_details', { app: OWN, country: 'US', include_page_data: true })).value;
  assert.equal(app.name, 'Pulse Fitness Tracker');
  assert.equal('subtitle' in app, false);
});

test('an app never released, without versions, names the fields it cannot show', async (t) => {
  const listing = { name: 'Draft App', primaryLocale: 'en-GB', appInfos: [{ id: 'i-1', state: 'PREPARE_FOR_SUBMISSION', localizations: { 'en-GB': { name: 'Draft App', subtitle: null } } }], versions: [] };
  const asc = await fakeConnect(t, publicKey, { listings: { 1500000007: listing } });
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });
  const { value } = await engine.call('get_my_listing', { app_id: '1500000007' });
  assert.deepEqual(value.versions, []);
  assert.deepEqual(value.unavailable_fields, ['description', 'keywords', 'promotional_text', 'whats_new', 'marketing_url', 'support_url'], 'as field keys');
  assert.equal(value.app_infos[0].editable, true);
  assert.equal(value.public_fields, undefined, 'no public name before the store showed one');
});

test('the live version is the one recorded, wherever Apple lists it', async (t) => {
  const listing = defaultListings()[100000001];
  listing.versions = [
    { id: 'v-old', versionString: '2.2', state: 'REPLACED_WITH_NEW_VERSION', localizations: { 'en-US': { keywords: 'old,words' } } },
    { id: 'v-live', versionString: '2.3', state: 'READY_FOR_SALE', localizations: { 'en-US': { keywords: 'live,words' } } },
  ];
  const asc = await fakeConnect(t, publicKey, { listings: { 100000001: listing } });
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });
  const { value } = await engine.call('get_my_listing', { app_id: OWN });
  assert.deepEqual(value.versions.map((v) => v.version_string), ['2.3']);
  asc.setFields(OWN, { keywords: 'live,new' });
  const changed = (await engine.call('get_my_listing', { app_id: OWN })).value.recorded;
  assert.deepEqual(changed.map((r) => [r.locale, r.changed_fields]), [['en-US', ['keywords']]]);
});

test('get_my_listing failures: not connected, a key refused, not in the account, App Store Connect down midway', async (t) => {
  const asc = await fakeConnect(t, publicKey, { script: { 100000001: ['ok', 'ok', 'serverError'] } });
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });
  // A key of another account: saved, so connected, but App Store Connect refuses it.
  const stranger = generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey.export({ type: 'pkcs8', format: 'pem' });
  const refused = (await startEngine(t, { env: { ...connectEnv(asc.url), ASO_ASC_PRIVATE_KEY: stranger } })).engine;
  const cases = [
    [engine, { app_id: OWN }, 'SERVICE_UNAVAILABLE', /isn't answering/],
    [engine, { app_id: '1500000099' }, 'RESOURCE_NOT_FOUND', /isn't in your App Store Connect account/],
    [engine, { app_id: 'abc' }, 'VALIDATION_FAILED', /app_id/],
    [(await startEngine(t)).engine, { app_id: OWN }, 'AUTHENTICATION_REQUIRED', /^App Store Connect isn't connected/, undefined],
    [refused, { app_id: OWN }, 'AUTHENTICATION_REQUIRED', /didn't accept the saved API key/, 'credentials_refused'],
  ];
  for (const [which, args, code, message, ...detail] of cases) {
    const { isError, value } = await which.call('get_my_listing', args);
    assert.equal(isError, true, JSON.stringify(args));
    assert.equal(value.error.code, code, JSON.stringify(value));
    assert.match(value.error.message, message);
    if (detail.length) assert.equal(value.error.detail, detail[0], JSON.stringify(value));
  }
  const { value } = await engine.call('list_listing_versions', { app_id: OWN, limit: 300 });
  assert.deepEqual(value.versions, [], 'a failed read records nothing');
});

test('the stand-alone stand-in: ready line, listing changed behind the app, one version per change', async (t) => {
  const home = tempHome(t);
  const keyFile = path.join(home, 'public.pem');
  fs.writeFileSync(keyFile, publicKey.export({ type: 'spki', format: 'pem' }));
  const listings = defaultListings();
  listings[100000001].versions.unshift({ id: 'v-draft', versionString: '2.4', state: 'PREPARE_FOR_SUBMISSION', localizations: { 'en-US': { keywords: 'draft,words' } } });
  const listingFile = path.join(home, 'listings.json');
  fs.writeFileSync(listingFile, JSON.stringify(listings));

  const fake = await startServerProgram(t, [keyFile, listingFile]);
  const url = /^ready (http:\/\/127\.0\.0\.1:\d+)$/.exec(fake.first)?.[1];
  assert.ok(url, `first line: ${fake.first}`);
  const control = (body) => fetch(`${url}/_control/listing`, { method: 'POST', body: JSON.stringify(body) }).then((r) => r.json());

  const { engine } = await startEngine(t, { env: connectEnv(url) });
  const read = async () => (await engine.call('get_my_listing', { app_id: OWN })).value;
  const versions = async (args = {}) => (await engine.call('list_listing_versions', { app_id: OWN, limit: 300, ...args })).value.versions;

  const first = await read();
  assert.deepEqual(first.versions.map((v) => [v.state, v.editable]), [['PREPARE_FOR_SUBMISSION', true], ['READY_FOR_SALE', false]]);
  assert.deepEqual(first.recorded.map((r) => `${r.phase} ${r.locale}`).sort(), ['before de-DE', 'before en-US']);
  assert.deepEqual((await read()).recorded, [], 'an unchanged listing records nothing');

  // Editing the draft changes nothing people see.
  assert.equal((await control({ app_id: OWN, fields: { keywords: 'other,draft' }, target: 'editable' })).ok, true);
  assert.deepEqual((await read()).recorded, []);

  assert.equal((await control({ app_id: OWN, fields: { subtitle: 'Steps and sleep', promotionalText: 'Sleep is here.' } })).ok, true);
  const changed = await read();
  assert.deepEqual(changed.recorded.map((r) => [r.phase, r.locale, r.changed_fields]), [['after', 'en-US', ['subtitle', 'promotional_text']]]);
  assert.deepEqual((await read()).recorded, [], 'the same change is recorded once');

  const all = await versions();
  // A locale's first version has no parent; "before" is kept for the snapshot ahead of an applied change.
  assert.deepEqual(all.map((v) => [v.parent_id === null ? 'first' : 'later', v.locale, v.phase]),
    [['later', 'en-US', undefined], ['first', 'de-DE', undefined], ['first', 'en-US', undefined]], 'newest first');
  assert.ok(all.every((v) => !Number.isNaN(Date.parse(v.ts))));
  assert.equal(all[0].version_string, '2.3');
  assert.deepEqual((await versions({ locale: 'de-DE' })).map((v) => v.parent_id), [null]);
  assert.deepEqual((await versions({ limit: 1 })).length, 1);

  const bad = await fetch(`${url}/_control/script`, { method: 'POST', body: JSON.stringify({ app_id: OWN, answers: ['nonsense'] }) });
  assert.equal(bad.status, 400);
  await fetch(`${url}/_control/script`, { method: 'POST', body: JSON.stringify({ app_id: OWN, answers: ['role'] }) });
  assert.equal((await engine.call('get_my_listing', { app_id: OWN })).value.error.code, 'ACCESS_DENIED');

  fake.child.stdin.end();
  assert.equal(await fake.exited, 0, 'it ends when its input closes');
});

test('the stand-alone stand-in refuses a key it cannot read', async (t) => {
  const home = tempHome(t);
  const keyFile = path.join(home, 'bad.pem');
  fs.writeFileSync(keyFile, 'not a key');
  const fake = await startServerProgram(t, [keyFile]);
  assert.equal(fake.first, null);
  assert.equal(await fake.exited, 2);
});

test('list_localizations: App Store Connect languages by status, candidates as the public store page shows them, the rest unchecked', async (t) => {
  const listings = defaultListings();
  listings[100000001].versions.unshift({ id: 'v-draft', versionString: '2.4', state: 'PREPARE_FOR_SUBMISSION', localizations: { 'en-US': { keywords: 'a' }, 'ja': { keywords: 'b' } } });
  const asc = await fakeConnect(t, publicKey, { listings });
  const connected = (await startEngine(t, { env: connectEnv(asc.url) })).engine;
  const own = (await connected.call('list_localizations', { app_id: OWN, country: 'US', candidates: ['de-DE', 'fr-FR'] })).value;
  assert.deepEqual([own.source, own.primary_locale], ['app_store_connect', 'en-US']);
  assert.deepEqual(own.locales.slice(0, 4).map((l) => [l.locale, l.status, l.name]), [
    ['de-DE', 'live', 'German'], ['en-US', 'live', 'English (U.S.)'], ['ja', 'in_next_version', 'Japanese'], ['fr-FR', 'public_localized', 'French'],
  ]);
  const [german, english, japanese] = own.locales;
  assert.equal(german.fields.name, 'Pulse Fitness', 'account languages carry their texts');
  assert.deepEqual(Object.keys(german.fields), ['name', 'subtitle', 'keywords', 'promotional_text', 'description', 'whats_new']);
  assert.equal(english.fields.keywords, 'a', 'the version being prepared is what a translation builds on');
  assert.equal(japanese.fields.name, '', 'a field the listing lacks is empty');
  assert.deepEqual([german.storefront, german.reach.flags.slice(0, 3), german.reach.count], ['DE', ['DE', 'AT', 'CH'], 5]);
  assert.equal(german.reach.countries[1], 'Austria');
  const codes = own.locales.map((l) => l.locale);
  assert.equal(new Set(codes).size, codes.length, 'each language once');
  const rest = own.locales.slice(4);
  assert.ok(rest.length > 30 && rest.every((l) => l.status === 'unchecked' && l.fields === undefined));
  assert.ok(rest.some((l) => l.locale === 'zh-Hans' && l.storefront === 'CN'));

  // Without App Store Connect only the candidates and the primary language are checked, on the public page.
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('list_localizations', { app_id: OWN, country: 'US', candidates: ['en-US', 'ja', 'xx-YY', ' '] });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.source, value.primary_locale], ['app_store', 'en-US']);
  const [publicEnglish, publicJapanese, unknown] = value.locales;
  assert.deepEqual([publicEnglish.status, publicEnglish.fields.name, typeof publicEnglish.fields.description], ['public_localized', 'Pulse Fitness Tracker', 'string']);
  assert.deepEqual([publicJapanese.status, publicJapanese.fields], ['not_localized', undefined], 'the store does not list Japanese for the app');
  assert.deepEqual(unknown, { locale: 'xx-YY', storefront: 'YY', status: 'not_localized', reach: { count: 1, countries: ['YY'], flags: ['YY'] } }, 'no name for a code nobody knows');
  assert.ok(!value.locales.some((l) => l.locale.trim() === ''), 'a blank candidate is no candidate');
  const bare = (await engine.call('list_localizations', { app_id: OWN })).value.locales;
  assert.deepEqual([bare[0].locale, bare[0].status], ['en-US', 'public_localized'], 'the primary language is the source of a translation');
  assert.ok(bare.slice(1).every((l) => l.status === 'unchecked'));
});

test('list_localizations: a store page that cannot be read fails only a call that asked for it', async (t) => {
  // Nothing answers on this port: every store read fails at once.
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: 'http://127.0.0.1:9', ASO_STORE_BACKOFF_MS: '1' } });
  const bare = await engine.call('list_localizations', { app_id: OWN });
  assert.equal(bare.isError, false, JSON.stringify(bare.value));
  assert.deepEqual([bare.value.locales[0].locale, bare.value.locales[0].status, bare.value.notes.length], ['en-US', 'unchecked', 1]);
  assert.equal((await engine.call('list_localizations', { app_id: OWN, candidates: ['de-DE'] })).isError, true);
});
