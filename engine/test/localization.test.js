// The localisation workspace against a real engine: drafting with the user's
// AI through a stand-in helper, edits, the glossary, and staging on the
// staged-change lifecycle with the App Store Connect stand-in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import path from 'node:path';
import Database from 'better-sqlite3';
import { startEngine, waitFor } from './helpers/engine.js';
import { fakeAgent } from './helpers/fake-agent.js';
import { fakeConnect, defaultListings } from './helpers/fake-connect.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });
const OWN = '100000001';

function connectEnv(url) {
  return { ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM, ASO_STORE_BACKOFF_MS: '1' };
}

const FRENCH = {
  fields: {
    name: 'Pulse Fitness',
    subtitle: 'Pas, courses et rythme',
    keywords: 'podomètre,course,cardio,pas,course',
    promotional_text: '',
    description: 'Suivez vos pas et vos courses avec Pulse.',
    whats_new: '',
  },
  notes: ['"Pulse" kept as the brand name.'],
};

async function engineWithAgent(t, extra = {}) {
  const agent = fakeAgent(t);
  const { engine, home } = await startEngine(t, { env: { ...agent.env, ...extra } });
  return { agent, engine, home };
}

test('localize_metadata drafts one locale with the AI, checks it and keeps it as the draft; the helper gets no credentials', async (t) => {
  const asc = await fakeConnect(t, publicKey);
  const { agent, engine, home } = await engineWithAgent(t, { ...connectEnv(asc.url), ASO_APPROVAL_CAPABILITY: 'T'.repeat(72) });
  agent.answer({ ...FRENCH, fields: { ...FRENCH.fields, subtitle: 'Pas, courses et rythme cardiaque au quotidien' } });
  // A volume the engine estimated earlier for one of the terms in France.
  await engine.call('get_localization_drafts', { app_id: OWN });
  const db = new Database(path.join(home, 'aso.db'));
  db.prepare("INSERT INTO keyword_volumes (keyword_norm, country, score, band, confidence, explanation, estimated_at) VALUES ('cardio', 'FR', 61, 'high_demand', 'medium', 'x', '2026-01-01')").run();
  db.close();

  const { isError, value } = await engine.call('localize_metadata', { app_id: OWN, locales: ['fr-FR'], country: 'US' });
  assert.equal(isError, false, JSON.stringify(value));
  const [outcome] = value.outcomes;
  assert.deepEqual([outcome.locale, outcome.status], ['fr-FR', 'draft']);
  const draft = outcome.draft;
  assert.deepEqual([draft.status, draft.source_locale, draft.live], ['draft', 'en-US', null], 'French is not in the listing yet');
  assert.deepEqual(Object.keys(draft.fields), ['name', 'subtitle', 'keywords', 'promotional_text', 'description', 'whats_new']);
  assert.match(draft.check.fields.subtitle.issues[0].message, /over App Store Connect's limit of 30/, 'the model overran the subtitle: kept, and flagged');
  assert.ok(draft.notes.some((n) => /Subtitle came out over its limit/.test(n)));
  assert.deepEqual(draft.research.keywords.map((k) => k.keyword), ['podomètre', 'course', 'cardio', 'pas'], 'each search term once');
  assert.deepEqual(draft.research.keywords.map((k) => k.volume?.band ?? null), [null, null, 'high_demand', null]);

  // The helper ran with the basics only: no approval token, no App Store Connect key.
  const runs = agent.calls();
  assert.deepEqual(runs.map((r) => r.word), ['ai-selection', 'ai-complete']);
  for (const run of runs) {
    assert.equal(run.approvalToken, false);
    assert.deepEqual(run.env.filter((name) => name.startsWith('ASO_')), [], `the helper was given ${run.env.join(', ')}`);
    assert.ok(run.env.includes('HOME') && run.env.includes('ORVANE_DATA_DIR'));
  }
  const request = JSON.parse(runs[1].input);
  assert.match(request.prompt, /French \(fr-FR\)/);
  assert.match(request.prompt, /Steps, runs and heart rate/, 'the source is the App Store Connect listing');

  const drafts = (await engine.call('get_localization_drafts', { app_id: OWN })).value;
  assert.deepEqual(drafts.drafts.map((d) => [d.locale, d.status]), [['fr-FR', 'draft']]);
  assert.deepEqual(drafts.ai_provider, { label: 'claude · test' });
  assert.deepEqual(drafts.glossary, { do_not_translate: [], terms: [] });
});

test('localize_metadata outcomes when the AI cannot draft: no connection chosen, a failing connection, an unusable answer', async (t) => {
  const { agent, engine } = await engineWithAgent(t);
  const cases = [
    ['none', (o) => assert.deepEqual([o.status, typeof o.brief.prompt], ['brief', 'string'])],
    ['error', (o) => {
      assert.equal(o.status, 'error');
      // The app offers "Open Settings → AI" for a failure that reads like this.
      assert.match(o.error.toLowerCase(), /connection unavailable/);
    }],
    ['garbage', (o) => assert.match(o.error, /couldn't translate the listing: its answer could not be read/)],
  ];
  for (const [mode, check] of cases) {
    agent.mode(mode);
    const { isError, value } = await engine.call('localize_metadata', { app_id: OWN, locales: ['de-DE'] });
    assert.equal(isError, false, `${mode}: ${JSON.stringify(value)}`);
    check(value.outcomes[0]);
  }
  agent.answer({ fields: { name: 3, subtitle: null } });
  assert.match((await engine.call('localize_metadata', { app_id: OWN, locales: ['de-DE'] })).value.outcomes[0].error, /every field of its answer was empty/);
  assert.deepEqual((await engine.call('get_localization_drafts', { app_id: OWN })).value.drafts, [], 'a failure keeps no draft');

  const refused = await engine.call('localize_metadata', { app_id: OWN, locales: ['de-DE', 'fr-FR'] });
  assert.equal(refused.isError, true, 'one locale per call');
  const own = (await engine.call('localize_metadata', { app_id: OWN, locales: ['en-US'] })).value.outcomes[0];
  assert.match(own.error, /listing's own language/);
});

test('a cancelled localize_metadata ends the AI request and keeps no draft', async (t) => {
  const { agent, engine } = await engineWithAgent(t);
  agent.mode('hang');
  const id = engine.nextId();
  engine.requestRaw('tools/call', { name: 'localize_metadata', arguments: { app_id: OWN, locales: ['ja'] } }, id);
  const pid = await waitFor(() => agent.ready(), 'the helper to be asked');
  engine.notify('notifications/cancelled', { requestId: id, reason: 'cancelled by user' });
  await waitFor(() => {
    try {
      process.kill(pid, 0);
      return false;
    } catch (err) {
      return err.code === 'ESRCH';
    }
  }, 'the helper to end');
  assert.deepEqual((await engine.call('get_localization_drafts', { app_id: OWN })).value.drafts, []);
});

test('edits, set aside and restore, and the glossary check the draft again', async (t) => {
  const { agent, engine } = await engineWithAgent(t);
  agent.answer(FRENCH);
  await engine.call('localize_metadata', { app_id: OWN, locales: ['fr-FR'] });

  const edit = (args) => engine.call('update_localization_draft', { app_id: OWN, locale: 'fr-FR', ...args });
  const saved = (await edit({ fields: { subtitle: 'Pas et courses' } })).value.draft;
  assert.equal(saved.fields.subtitle, 'Pas et courses');
  assert.equal(saved.fields.name, 'Pulse Fitness', 'other fields stay');
  const long = (await edit({ fields: { name: 'N'.repeat(31) } })).value.draft;
  assert.match(long.check.fields.name.issues[0].message, /31 characters, over/);

  assert.equal((await edit({ status: 'rejected' })).value.draft.status, 'rejected');
  const refused = await edit({ fields: { subtitle: 'x' } });
  assert.deepEqual([refused.isError, refused.value.error.code], [true, 'STATE_CONFLICT']);
  assert.equal((await edit({ status: 'draft' })).value.draft.status, 'draft');
  const nothing = await engine.call('update_localization_draft', { app_id: OWN, locale: 'ja', status: 'draft' });
  assert.deepEqual([nothing.isError, nothing.value.error.code], [true, 'RESOURCE_NOT_FOUND']);

  // The source says "Pulse Fitness Tracker"; the glossary wants "Tracker" kept and "steps" as "pas".
  const glossary = { do_not_translate: ['Tracker', '', 'Tracker'], terms: [{ source: 'Track your steps', translations: { 'fr-FR': 'Suivez vos pas' } }, { source: '', translations: {} }] };
  const set = (await engine.call('set_localization_glossary', { app_id: OWN, glossary })).value;
  assert.deepEqual(set.glossary.do_not_translate, ['Tracker'], 'blank and repeated terms dropped');
  assert.equal(set.glossary.terms.length, 1);
  const after = (await engine.call('get_localization_drafts', { app_id: OWN })).value;
  assert.deepEqual(after.glossary, set.glossary);
  const messages = Object.values(after.drafts[0].check.fields).flatMap((f) => f.issues.map((i) => i.message));
  assert.ok(messages.includes('Glossary: keep "Tracker" as it is.'), messages.join(' | '));
  assert.ok(messages.every((m) => !m.startsWith('Glossary') || m.includes('Tracker')), 'the fixed translation is there, so only the kept term is a finding');
});

// The listing with version 2.4 being prepared, its texts as the live ones.
function preparing() {
  const listings = defaultListings();
  const app = listings[100000001];
  app.appInfos.unshift({ ...structuredClone(app.appInfos[0]), id: 'info-next', state: 'PREPARE_FOR_SUBMISSION' });
  app.versions.unshift({ ...structuredClone(app.versions[0]), id: 'v-next', versionString: '2.4', state: 'PREPARE_FOR_SUBMISSION' });
  return listings;
}

test('stage_localizations makes proposals from drafts; discarding one puts its draft back', async (t) => {
  const asc = await fakeConnect(t, publicKey, { listings: preparing() });
  // The app's token, so the user's discard passes the approval gate.
  const { agent, engine } = await engineWithAgent(t, { ...connectEnv(asc.url), ASO_APPROVAL_CAPABILITY: 'X'.repeat(72) });
  agent.answer(FRENCH);
  await engine.call('localize_metadata', { app_id: OWN, locales: ['fr-FR'] });
  agent.answer({ fields: { name: 'Pulse Fitness', subtitle: 'Schritte und Läufe', description: 'Zähle deine Schritte.' } });
  await engine.call('localize_metadata', { app_id: OWN, locales: ['de-DE'] });

  const { isError, value } = await engine.call('stage_localizations', { app_id: OWN, locales: ['fr-FR', 'de-DE', 'ja'] });
  assert.equal(isError, false, JSON.stringify(value));
  const [french, german, japanese] = value.results;
  assert.deepEqual([french.locale, french.change.status, french.change.kind, french.change.app_id], ['fr-FR', 'pending', 'listing', OWN]);
  assert.ok(french.change.rows.every((row) => row.where.endsWith('new language')), 'French is added with the next version');
  assert.ok(!french.change.rows.some((row) => row.field === 'promotional_text'), 'an empty draft field is left alone');
  assert.equal(german.change.locale, 'de-DE');
  assert.deepEqual(german.change.rows.map((r) => r.field).sort(), ['description', 'subtitle'], 'the unchanged name is left out');
  assert.match(japanese.error, /no Japanese draft/);
  assert.equal(asc.writes.length, 0, 'nothing was written to App Store Connect');

  const drafts = (await engine.call('get_localization_drafts', { app_id: OWN })).value.drafts;
  assert.deepEqual(drafts.map((d) => [d.locale, d.status, d.change_id]), [['fr-FR', 'staged', french.change.id], ['de-DE', 'staged', german.change.id]]);
  const again = (await engine.call('stage_localizations', { app_id: OWN, locales: ['fr-FR'] })).value.results[0];
  assert.equal(again.change.id, french.change.id, 'staging again gives the same proposal');
  const locked = await engine.call('update_localization_draft', { app_id: OWN, locale: 'fr-FR', fields: { name: 'x' } });
  assert.equal(locked.value.error.code, 'STATE_CONFLICT');
  const redraft = (await engine.call('localize_metadata', { app_id: OWN, locales: ['fr-FR'] })).value.outcomes[0];
  assert.deepEqual([redraft.status, /Discard that change/.test(redraft.error)], ['error', true], 'a staged translation is not drafted over');

  const discarded = await engine.call('discard_change', { id: german.change.id, expected_revision: german.change.revision });
  assert.equal(discarded.isError, false, JSON.stringify(discarded.value));
  const back = (await engine.call('get_localization_drafts', { app_id: OWN })).value.drafts;
  assert.deepEqual(back.map((d) => [d.locale, d.status, d.change_id ?? null]), [['fr-FR', 'staged', french.change.id], ['de-DE', 'draft', null]]);

  // Applied on its own, the French proposal adds the language to the version being prepared.
  const applied = await engine.call('apply_change', { id: french.change.id, expected_revision: french.change.revision });
  assert.equal(applied.isError, false, JSON.stringify(applied.value));
  assert.equal(applied.value.change.status, 'applied', JSON.stringify(applied.value.change));
  const listing = (await engine.call('get_my_listing', { app_id: OWN, locale: 'fr-FR' })).value;
  assert.equal(listing.versions[0].fields.description.value, FRENCH.fields.description);
  assert.equal(listing.app_infos[0].fields.subtitle.value, FRENCH.fields.subtitle);

  // Undone on its own, it takes the language away again rather than leaving it with empty fields.
  const undone = await engine.call('undo_change', { id: french.change.id });
  assert.equal(undone.isError, false, JSON.stringify(undone.value));
  assert.equal(undone.value.change.status, 'reverted');
  assert.equal((await engine.call('get_my_listing', { app_id: OWN, locale: 'fr-FR' })).value.locale_missing, true);
});

test('stage_localizations without App Store Connect says it is not connected', async (t) => {
  const { agent, engine } = await engineWithAgent(t);
  agent.answer(FRENCH);
  await engine.call('localize_metadata', { app_id: OWN, locales: ['fr-FR'] });
  const { isError, value } = await engine.call('stage_localizations', { app_id: OWN, locales: ['fr-FR'] });
  assert.equal(isError, true);
  assert.match(value.error.message, /App Store Connect isn't connected/);
  assert.equal((await engine.call('get_localization_drafts', { app_id: OWN })).value.drafts[0].status, 'draft');
});
