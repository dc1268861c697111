// The next version's release status, creating it and submitting it for review,
// against the App Store Connect stand-in, through a real engine process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { startEngine } from './helpers/engine.js';
import { fakeConnect, defaultListings } from './helpers/fake-connect.js';
import { releaseStatus, suggestedVersion } from '../src/tools/release.js';
import { metadataAnalysis } from '../src/tools/listing.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });
const OWN = '100000001';
const TOKEN = 'X'.repeat(72);

function connectEnv(url) {
  return { ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM, ASO_STORE_BACKOFF_MS: '1', ASO_APPROVAL_CAPABILITY: TOKEN };
}

async function release(t, listings = defaultListings()) {
  const asc = await fakeConnect(t, publicKey, { listings });
  const { engine } = await startEngine(t, { env: connectEnv(asc.url) });
  const ok = async (name, args) => {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
    return value.status;
  };
  const failure = async (name, args, meta) => {
    const { isError, value } = await engine.call(name, args, meta);
    assert.equal(isError, true, `${name} should fail: ${JSON.stringify(value)}`);
    return value.error;
  };
  return { asc, engine, ok, failure };
}

test('a release walks from create to upload to submit to review', async (t) => {
  const { asc, ok, failure } = await release(t);

  let status = await ok('get_release_status', { app_id: OWN });
  assert.equal(status.step, 'create_version');
  assert.deepEqual(status.live, { id: 'version-100000001-1', version: '2.3', state: 'READY_FOR_SALE' });
  assert.equal(status.next, undefined);
  assert.equal(status.suggested_version, '2.4');
  assert.deepEqual([status.release_notes, status.blockers, status.builds], [[], [], []]);

  // A build uploaded for the live version is no build of the next one.
  asc.addBuild(OWN, { id: 'b-44', number: '44', version: '2.3', uploadedDate: '2026-03-01T10:00:00Z' });
  status = await ok('create_app_version', { app_id: OWN, version: ' 2.4\t' });
  assert.equal(status.step, 'upload_build');
  assert.deepEqual([status.next.version, status.next.state], ['2.4', 'PREPARE_FOR_SUBMISSION']);
  assert.deepEqual(status.builds, []);
  assert.deepEqual(status.other_builds, [{ id: 'b-44', number: '44', version: '2.3', uploaded: '2026-03-01T10:00:00Z' }]);
  assert.deepEqual(status.release_notes, [{ locale: 'de-DE', text: '' }, { locale: 'en-US', text: '' }], 'the new version copies the locales, not the notes');
  const created = asc.releaseWrites.find((w) => w.method === 'POST' && w.path === '/v1/appStoreVersions');
  assert.deepEqual(created.body.data.attributes, { platform: 'IOS', versionString: '2.4' }, 'the number goes trimmed');

  const again = await failure('create_app_version', { app_id: OWN, version: '2.5' });
  assert.equal(again.code, 'STATE_CONFLICT');

  // A build still processing is not offered.
  asc.addBuild(OWN, { id: 'b-45', number: '45', version: '2.4', uploadedDate: '2026-03-02T10:00:00Z', processingState: 'PROCESSING' });
  assert.equal((await ok('get_release_status', { app_id: OWN })).step, 'upload_build');
  asc.addBuild(OWN, { id: 'b-46', number: '46', version: '2.4', uploadedDate: '2026-03-03T10:00:00Z' });
  status = await ok('get_release_status', { app_id: OWN });
  assert.equal(status.step, 'submit');
  assert.deepEqual(status.builds.map((b) => b.id), ['b-46']);
  assert.deepEqual(status.blockers, ['Release notes missing for de-DE', 'Release notes missing for en-US']);

  const blocked = await failure('submit_for_review', { app_id: OWN, version_id: status.next.id, build_id: 'b-46' });
  assert.equal(blocked.code, 'VALIDATION_FAILED');
  assert.match(blocked.message, /Release notes missing for de-DE/);

  asc.setFields(OWN, { whatsNew: 'Weekly goals.' }, { target: 'editable' });
  asc.setFields(OWN, { whatsNew: 'Wochenziele.' }, { target: 'editable', locale: 'de-DE' });
  status = await ok('get_release_status', { app_id: OWN });
  assert.deepEqual(status.blockers, []);
  assert.deepEqual(status.release_notes, [{ locale: 'de-DE', text: 'Wochenziele.' }, { locale: 'en-US', text: 'Weekly goals.' }]);

  for (const [args, code] of [
    [{ app_id: OWN, version_id: status.next.id, build_id: 'b-44' }, 'VALIDATION_FAILED'],
    [{ app_id: OWN, version_id: 'version-100000001-1', build_id: 'b-46' }, 'STATE_CONFLICT'],
  ]) {
    assert.equal((await failure('submit_for_review', args)).code, code, JSON.stringify(args));
  }

  status = await ok('submit_for_review', { app_id: OWN, version_id: status.next.id, build_id: 'b-46' });
  assert.equal(status.step, 'in_review');
  assert.deepEqual(status.next.build, { id: 'b-46', number: '46', version: '2.4', uploaded: '2026-03-03T10:00:00Z' });
  assert.deepEqual(asc.releaseWrites.filter((w) => w.method !== 'GET').map((w) => `${w.method} ${w.path}`), [
    'POST /v1/appStoreVersions',
    `PATCH /v1/appStoreVersions/${status.next.id}/relationships/build`,
    'POST /v1/reviewSubmissions',
    'POST /v1/reviewSubmissionItems',
    'PATCH /v1/reviewSubmissions/submission-2',
  ]);

  asc.setState(OWN, 'PENDING_DEVELOPER_RELEASE', { id: status.next.id });
  assert.equal((await ok('get_release_status', { app_id: OWN })).step, 'awaiting_release');
});

test('creating and submitting run only with the user approval, reading needs none', async (t) => {
  const { asc, engine, failure } = await release(t);
  for (const [name, args] of [
    ['create_app_version', { app_id: OWN, version: '2.4' }],
    ['submit_for_review', { app_id: OWN, version_id: 'v', build_id: 'b' }],
  ]) {
    for (const meta of [null, { progressToken: 'P' }, { progressToken: 'P', approvalCapability: 'Y'.repeat(72) }]) {
      assert.equal((await failure(name, args, meta)).code, 'USER_APPROVAL_REQUIRED', `${name} ${JSON.stringify(meta)}`);
    }
  }
  assert.deepEqual(asc.releaseWrites, [], 'nothing reached App Store Connect');
  const read = await engine.call('get_release_status', { app_id: OWN }, null);
  assert.equal(read.isError, false);
});

test('release tools without App Store Connect say it isn\'t connected; bad numbers are refused', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_APPROVAL_CAPABILITY: TOKEN } });
  for (const [name, args] of [['get_release_status', { app_id: OWN }], ['create_app_version', { app_id: OWN, version: '2.4' }]]) {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, true);
    assert.equal(value.error.code, 'AUTHENTICATION_REQUIRED', name);
    assert.match(value.error.message, /^App Store Connect isn't connected/, name);
  }
  const { asc, failure } = await release(t);
  for (const version of ['', '   ', 'v2', '2.4-beta', '1.2.3.4']) {
    assert.equal((await failure('create_app_version', { app_id: OWN, version })).code, 'VALIDATION_FAILED', JSON.stringify(version));
  }
  assert.deepEqual(asc.releaseWrites, []);
});

test('the status picks the next version, its builds and its step', () => {
  const live = { id: 'L', version: '1.9.9', state: 'READY_FOR_SALE', build: null };
  const build = (id, version, extra = {}) => ({ id, number: id, version, uploaded: null, processing: 'VALID', expired: false, ...extra });
  const cases = [
    ['nothing at all', { live: null, next: null, builds: [] }, 'create_version', '1.0'],
    ['a live version only', { live, next: null, builds: [] }, 'create_version', '1.9.10'],
    ['a next version without builds', { live, next: { id: 'N', version: '2.0', state: 'PREPARE_FOR_SUBMISSION', notes: [] }, builds: [build('1', '1.9.9')] }, 'upload_build', '2.0'],
    ['an expired build', { live, next: { id: 'N', version: '2.0', state: 'PREPARE_FOR_SUBMISSION', notes: [] }, builds: [build('1', '2.0', { expired: true })] }, 'upload_build', '2.0'],
    ['an attached build, none listed', { live, next: { id: 'N', version: '2.0', state: 'REJECTED', notes: [], build: build('7', '2.0') }, builds: [] }, 'submit', '2.0'],
    ['in review', { live, next: { id: 'N', version: '2.0', state: 'IN_REVIEW', notes: [] }, builds: [] }, 'in_review', '2.0'],
  ];
  for (const [label, input, step, suggested] of cases) {
    const status = releaseStatus(input);
    assert.deepEqual([status.step, status.suggested_version], [step, suggested], label);
  }
  // A first version needs no release notes.
  const first = releaseStatus({ live: null, next: { id: 'N', version: '1.0', state: 'PREPARE_FOR_SUBMISSION', notes: [{ locale: 'en-US', text: '' }] }, builds: [build('1', '1.0')] });
  assert.deepEqual(first.blockers, []);
  assert.equal(suggestedVersion({ version: '7' }), '7.1');
});

test('analyze_metadata gives title, subtitle, lengths and the description terms the two lack', () => {
  const result = metadataAnalysis(1, 'US', 'Pulse Fitness Tracker', 'Steps, runs and heart rate', 'Track steps and sleep. Sleep better with sleep goals, and track runs.');
  assert.equal(result.title, 'Pulse Fitness Tracker');
  assert.equal(result.subtitle, 'Steps, runs and heart rate');
  assert.deepEqual(result.lengths, { title_chars: 21, title_limit: 30, subtitle_chars: 26, subtitle_limit: 30 });
  assert.equal(result.description_terms_not_in_title_or_subtitle[0], 'sleep', 'the most used term comes first');
  assert.ok(!result.description_terms_not_in_title_or_subtitle.includes('steps'));
  assert.ok(!('subtitle' in metadataAnalysis(1, 'US', 'Ünïcode 🇩🇪', undefined, '')), 'no subtitle member without one');
  assert.equal(metadataAnalysis(1, 'US', 'Ünïcode 🇩🇪', undefined, '').lengths.title_chars, 9);
});
