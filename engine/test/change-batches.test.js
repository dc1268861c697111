// Change batches against the App Store Connect stand-in: the status machine as
// a table, then propose, apply, partial failure, retry, undo, stale revisions
// and a stop in the middle of a step, each read back from App Store Connect.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { batchStatus, checkStep, STEPS, BATCH_STATUSES } from '../src/changes/batches.js';
import { changesHarness, preparedListings, OWN, publicKey, connectEnv, TOKEN } from './helpers/changes-harness.js';
import { startEngine, waitFor } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';

// App 100000001 with 2.4 being prepared in English and German.
function twoLanguages() {
  const listings = preparedListings();
  const app = listings[OWN];
  app.appInfos[0].localizations['de-DE'] = { name: 'Pulse Fitness', subtitle: 'Schritte und Puls', privacyPolicyUrl: null };
  app.versions[0].localizations['de-DE'] = { description: 'Pulse zählt deine Schritte.', keywords: 'schritte,puls', promotionalText: null, whatsNew: null, marketingUrl: null, supportUrl: 'https://example.com/support' };
  return listings;
}

async function harness(t, options = {}) {
  const h = await changesHarness(t, { listings: twoLanguages(), ...options });
  const ok = async (name, args) => {
    const { isError, value } = await h.call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
    return value.batch;
  };
  const propose = (items, summary) => ok('propose_bulk_listing_change', summary === undefined ? { items } : { items, summary });
  const revisions = (batch) => Object.fromEntries(batch.changes.map((c) => [c.id, c.revision]));
  const step = (name, batch, extra = {}) => ok(name, { change_batch_id: batch.id, batch_id: `bulk-${batch.id}-${name}`, expected_revisions: revisions(batch), ...extra });
  const fieldsOf = (batch) => Object.fromEntries(batch.changes.map((c) => [c.locale, Object.fromEntries(c.rows.map((r) => [r.field, c.result?.fields?.[r.field]?.status ?? c.status]))]));
  return { ...h, ok, propose, step, revisions, fieldsOf };
}

const BOTH = [
  { app_id: OWN, locale: 'en-US', fields: { subtitle: 'Steps and sleep', keywords: 'fitness,sleep,steps' } },
  { app_id: OWN, locale: 'de-DE', fields: { subtitle: 'Schritte und Schlaf', promotional_text: 'Neu: Schlaf.' } },
];

test('the batch status follows its children, and each step starts only from its statuses', () => {
  const cases = [
    [[], {}, 'pending'],
    [['pending', 'pending'], {}, 'pending'],
    [['pending', 'expired'], {}, 'pending'],
    [['applying', 'pending'], {}, 'applying'],
    [['reverting', 'applied'], {}, 'reverting'],
    [['applied', 'applied'], {}, 'applied'],
    [['applied', 'failed'], {}, 'partial'],
    [['partial'], {}, 'partial'],
    [['applied', 'conflict'], {}, 'partial'],
    [['applied', 'pending'], { stopped: true }, 'cancelled'],
    [['partial', 'failed'], { stopped: true }, 'cancelled'],
    [['applied', 'applied'], { stopped: true }, 'applied'],
    [['reverted', 'applied'], { stopped: true }, 'partial'],
    [['pending', 'pending'], { stopped: true }, 'pending'],
    [['applied', 'pending'], {}, 'partial'],
    [['failed', 'conflict'], {}, 'failed'],
    [['conflict', 'conflict'], {}, 'conflict'],
    [['reverted', 'reverted'], {}, 'reverted'],
    [['reverted', 'failed'], {}, 'reverted'],
    [['reverted', 'applied'], {}, 'partial'],
    [['discarded', 'discarded'], {}, 'discarded'],
    [['expired', 'discarded'], {}, 'expired'],
    [['failed'], { discarded: true }, 'discarded'],
  ];
  for (const [children, flags, status] of cases) assert.equal(batchStatus(children, flags), status, `${children} ${JSON.stringify(flags)}`);

  const allowed = {
    apply: ['pending'],
    retry: ['partial', 'failed', 'cancelled'],
    undo: ['applied', 'partial', 'cancelled'],
    discard: ['pending', 'conflict', 'failed', 'cancelled', 'expired'],
  };
  assert.deepEqual(Object.keys(STEPS), Object.keys(allowed));
  for (const [step, from] of Object.entries(allowed)) {
    for (const status of BATCH_STATUSES) {
      if (from.includes(status)) assert.doesNotThrow(() => checkStep(step, status), `${step} from ${status}`);
      else assert.throws(() => checkStep(step, status), (err) => err.code === 'STATE_CONFLICT' && err.message.endsWith(`This batch is ${status}.`), `${step} from ${status}`);
    }
  }
});

test('propose stages one pending child per app and locale and refuses what cannot be staged', async (t) => {
  const h = await harness(t);
  const bytes = 'ü'.repeat(51); // 51 characters, 102 bytes
  const batch = await h.propose([
    ...BOTH,
    { app_id: OWN, locale: 'fr-FR', fields: { subtitle: 'Pas et sommeil' } },
    { app_id: OWN, locale: 'en-US', fields: { subtitle: 'Twice' } },
    { app_id: '1500000001', locale: 'en-US', fields: { keywords: bytes, whats_new: 'Fixes', colour: 'red', name: '' } },
  ], '  Sleep launch ');
  assert.deepEqual([batch.status, batch.summary, batch.item_count, batch.counts], ['pending', 'Sleep launch', 2, { pending: 2 }]);
  assert.deepEqual(batch.changes.map((c) => [c.locale, c.status, c.revision, c.app_id, c.app_name]), [
    ['en-US', 'pending', 'r1', OWN, 'Pulse Fitness Tracker'],
    ['de-DE', 'pending', 'r1', OWN, 'Pulse Fitness Tracker'],
  ]);
  assert.deepEqual(batch.changes[1].rows.map(({ field, before, after, goes_live, where }) => [field, before, after, goes_live, where]), [
    ['subtitle', 'Schritte und Puls', 'Schritte und Schlaf', 'after_review', 'App Information'],
    ['promotional_text', null, 'Neu: Schlaf.', 'now', 'Version 2.3 (Ready for Sale)'],
  ]);
  assert.equal(batch.changes[0].rows[1].where, 'Version 2.4 (Prepare for Submission)');
  assert.deepEqual(batch.field_counts, { pending: 4 });

  const [french, twice, other] = batch.rejected;
  assert.match(french.error, /Adding French \(fr-FR\) to App Information needs the app's name/);
  assert.match(twice.error, /listed twice/);
  assert.equal(other.app_id, '1500000001');
  assert.equal(batch.rejected.length, 3);

  // Keywords count UTF-8 bytes: 51 characters are 102 bytes, over the limit.
  const refused = await h.propose([{ app_id: OWN, locale: 'en-US', fields: { keywords: bytes, colour: 'red', name: '', subtitle: 'Steps, runs and heart rate' } }]);
  assert.deepEqual(refused.changes, []);
  assert.match(refused.rejected[0].error, /Keywords is 102 bytes, over App Store Connect's limit of 100 bytes/);
  assert.match(refused.rejected[0].error, /"colour" is not a listing field/);
  assert.match(refused.rejected[0].error, /Name can't be empty/);
  assert.match(refused.warnings[0], /Subtitle in en-US already reads this way/);

  const nothing = await h.failure('propose_bulk_listing_change', { items: [] });
  assert.equal(nothing.code, 'VALIDATION_FAILED');
  const same = await h.failure('propose_bulk_listing_change', { items: [{ app_id: OWN, locale: 'en-US', fields: { subtitle: 'Steps, runs and heart rate' } }] });
  assert.match(same.message, /already what App Store Connect holds/);

  const unreadable = await h.failure('propose_bulk_listing_change', { items: [{ app_id: '1500000001', locale: 'en-US', fields: { subtitle: 'X' } }] });
  assert.equal(unreadable.code, 'RESOURCE_NOT_FOUND', 'an item no app can be read for fails with the reason');
  assert.equal((await h.stored(batch.changes[0].id)).change_batch_id, batch.id, 'each child is a staged change of its own');

  // Read back as proposed, newest first.
  const listed = (await h.call('list_change_batches', { limit: 10 })).value.batches;
  assert.deepEqual(listed.map((b) => b.id), [refused.id, batch.id]);
  assert.deepEqual(await h.ok('get_change_batch', { change_batch_id: batch.id, limit: 1 }), { ...batch, changes: batch.changes.slice(0, 1), changes_total: 2 });
  assert.equal((await h.call('get_change_batch', { change_batch_id: 'bat_nope' })).value.error.code, 'RESOURCE_NOT_FOUND');
});

test('apply writes every child with progress; a refused field leaves the batch partial, retry finishes it, undo puts it all back', async (t) => {
  const h = await harness(t);
  const batch = await h.propose(BOTH, 'Sleep');
  h.asc.setFault(OWN, { field: 'promotionalText', kind: 'fail', detail: 'Promotional text is not allowed here.' });

  const applied = await h.step('apply_change_batch', batch);
  assert.equal(applied.status, 'partial');
  assert.deepEqual(h.fieldsOf(applied), {
    'en-US': { subtitle: 'applied', keywords: 'applied' },
    'de-DE': { subtitle: 'applied', promotional_text: 'failed' },
  });
  assert.match(applied.changes[1].result.fields.promotional_text.error, /Promotional text is not allowed here/);
  assert.deepEqual(applied.field_counts, { applied: 3, failed: 1 });
  assert.deepEqual([h.live('subtitle', 'info-next'), h.live('keywords'), h.live('subtitle', 'info-next', 'de-DE')], ['Steps and sleep', 'fitness,sleep,steps', 'Schritte und Schlaf']);
  assert.equal(h.live('promotionalText', 'version-100000001-1', 'de-DE'), null);

  // One report per child, counting up to the number of children.
  const reports = h.progress.map((p) => [p.progress, p.total]);
  assert.deepEqual(reports, [[0, 2], [1, 2], [2, 2]]);
  assert.deepEqual(h.progress.map((p) => p.message), ['Applying Pulse Fitness Tracker (en-US)… (0 of 2 changes done)', 'Applying Pulse Fitness Tracker (de-DE)… (1 of 2 changes done)', '2 changes done']);

  const retried = await h.step('retry_change_batch', applied);
  assert.equal(retried.status, 'applied');
  assert.equal(h.live('promotionalText', 'version-100000001-1', 'de-DE'), 'Neu: Schlaf.');
  assert.match(retried.next_step, /Submit the version/);

  const undone = await h.step('undo_change_batch', retried);
  assert.equal(undone.status, 'reverted');
  assert.deepEqual(h.fieldsOf(undone), { 'en-US': { subtitle: 'reverted', keywords: 'reverted' }, 'de-DE': { subtitle: 'reverted', promotional_text: 'reverted' } });
  assert.deepEqual([h.live('subtitle', 'info-next'), h.live('keywords'), h.live('promotionalText', 'version-100000001-1', 'de-DE')], ['Steps, runs and heart rate', 'fitness,tracker,steps', null]);

  // A finished batch takes no step that does not fit it.
  const again = await h.failure('apply_change_batch', { change_batch_id: batch.id, batch_id: 'again' });
  assert.deepEqual([again.code, /This batch is reverted/.test(again.message)], ['STATE_CONFLICT', true]);
  assert.equal((await h.failure('discard_change_batch', { change_batch_id: batch.id })).code, 'STATE_CONFLICT');
});

test('a child whose revision is not the reviewed one is a conflict and is not written; discard drops a pending batch', async (t) => {
  const h = await harness(t);
  const batch = await h.propose(BOTH);
  const [english, german] = batch.changes;
  const result = await h.step('apply_change_batch', batch, { expected_revisions: { [english.id]: 'r1', [german.id]: 'r7' } });
  assert.equal(result.status, 'partial');
  assert.deepEqual(result.changes.map((c) => c.status), ['applied', 'conflict']);
  assert.match(result.changes[1].result.error, /updated since you reviewed it/);
  assert.deepEqual(h.fieldsOf(result)['de-DE'], { subtitle: 'conflict', promotional_text: 'conflict' });
  assert.equal(h.live('subtitle', 'info-next', 'de-DE'), 'Schritte und Puls', 'the stale child wrote nothing');
  assert.equal(h.asc.writes.filter((w) => w.locale === 'de-DE').length, 0);

  // Every child stale: nothing is written and the step says so.
  const other = await h.propose([{ app_id: OWN, locale: 'de-DE', fields: { description: 'Neu.' } }]);
  const stale = await h.step('apply_change_batch', other, { expected_revisions: { [other.changes[0].id]: 'r0' } });
  assert.deepEqual([stale.status, stale.changes[0].status], ['conflict', 'conflict']);

  const third = await h.propose([{ app_id: OWN, locale: 'en-US', fields: { whats_new: 'Sleep.' } }]);
  const discarded = await h.ok('discard_change_batch', { change_batch_id: third.id });
  assert.deepEqual([discarded.status, discarded.changes[0].status], ['discarded', 'discarded']);
  assert.equal((await h.failure('apply_change_batch', { change_batch_id: third.id })).code, 'STATE_CONFLICT');
});

test('cancel_batch stops a step before its next write; the batch tells what was written, and retry writes the rest', async (t) => {
  const h = await harness(t);
  const batch = await h.propose(BOTH);
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'hang' });
  const stepId = `bulk-${batch.id}-C0FFEE01`;
  const running = h.call('apply_change_batch', { change_batch_id: batch.id, batch_id: stepId, expected_revisions: h.revisions(batch) });
  await h.asc.writesReached(1);

  // While the write hangs, the batch reads as applying and a second step is refused.
  assert.equal((await h.ok('get_change_batch', { change_batch_id: batch.id })).status, 'applying');
  assert.equal((await h.failure('retry_change_batch', { change_batch_id: batch.id, batch_id: 'other' })).code, 'STATE_CONFLICT');
  for (let i = 0; i < 2; i += 1) await h.call('cancel_batch', { batch_id: stepId });
  h.asc.releaseHung();

  const { isError, value } = await running;
  assert.equal(isError, false, JSON.stringify(value));
  const stopped = value.batch;
  assert.equal(stopped.status, 'cancelled');
  assert.equal(stopped.last_step.cancelled, true);
  // The hung subtitle landed; the keywords after it were never sent; German was not reached.
  assert.deepEqual(h.fieldsOf(stopped), { 'en-US': { subtitle: 'applied', keywords: 'failed' }, 'de-DE': { subtitle: 'failed', promotional_text: 'failed' } });
  assert.deepEqual(stopped.changes.map((c) => c.status), ['partial', 'failed']);
  assert.equal(stopped.changes[1].result.error, 'Not written: the step was stopped before it reached this change.');
  assert.equal(h.asc.writes.filter((w) => w.locale === 'de-DE').length, 0);
  assert.equal(h.live('keywords'), 'fitness,tracker,steps');
  assert.deepEqual(await h.ok('get_change_batch', { change_batch_id: batch.id }), stopped, 'read back the same');

  const finished = await h.step('retry_change_batch', stopped);
  assert.equal(finished.status, 'applied');
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next', 'de-DE')], ['fitness,sleep,steps', 'Schritte und Schlaf']);
});

test('a step the caller gave up on still settles each child from what App Store Connect holds', async (t) => {
  const h = await harness(t);
  const batch = await h.propose(BOTH);
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'hang' });
  const controller = new AbortController();
  const stepId = `bulk-${batch.id}-TIMEOUT1`;
  const running = h.call('apply_change_batch', { change_batch_id: batch.id, batch_id: stepId, expected_revisions: h.revisions(batch) }, { signal: controller.signal });
  await h.asc.writesReached(1);
  controller.abort('request timed out; reconcile any sent writes');
  await assert.rejects(running);
  h.asc.releaseHung();
  await h.stepEnded(stepId);

  const read = await h.ok('get_change_batch', { change_batch_id: batch.id });
  assert.equal(read.status, 'cancelled');
  assert.deepEqual(h.fieldsOf(read), { 'en-US': { subtitle: 'applied', keywords: 'failed' }, 'de-DE': { subtitle: 'failed', promotional_text: 'failed' } });
  assert.match(read.changes[0].result.fields.keywords.error, /stopped before this field/);
});

test('undo leaves a field someone changed since alone: that child keeps its values and says why', async (t) => {
  const h = await harness(t);
  const applied = await h.step('apply_change_batch', await h.propose(BOTH));
  assert.equal(applied.status, 'applied');
  h.asc.setFields(OWN, { keywords: 'changed,by,hand' }, { target: 'editable' });
  const undone = await h.step('undo_change_batch', applied);
  assert.equal(undone.status, 'partial');
  assert.deepEqual(undone.changes.map((c) => c.status), ['applied', 'reverted']);
  assert.match(undone.changes[0].result.undo_error, /Keywords now reads "changed,by,hand"/);
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next'), h.live('subtitle', 'info-next', 'de-DE')], ['changed,by,hand', 'Steps and sleep', 'Schritte und Puls']);

  // Only the refused child is left: undoing again fails with the reason, and the batch stays readable.
  const again = await h.failure('undo_change_batch', { change_batch_id: applied.id, batch_id: 'again' });
  assert.equal(again.code, 'STATE_CONFLICT');
  assert.equal((await h.ok('get_change_batch', { change_batch_id: applied.id })).status, 'partial');
});

test('a pending batch expires with its children after two weeks and can then only be discarded', async (t) => {
  const h = await harness(t);
  const batch = await h.propose(BOTH);
  h.advance(15 * 86_400_000);
  const read = await h.ok('get_change_batch', { change_batch_id: batch.id });
  assert.deepEqual([read.status, read.changes.map((c) => c.status)], ['expired', ['expired', 'expired']]);
  assert.equal((await h.failure('apply_change_batch', { change_batch_id: batch.id })).code, 'STATE_CONFLICT');
  assert.equal((await h.ok('discard_change_batch', { change_batch_id: batch.id })).status, 'discarded');
});

test('over the engine\'s pipes: progress per child, and a step the app timed out ends with every field settled', async (t) => {
  const asc = await fakeConnect(t, publicKey, { listings: twoLanguages() });
  const { engine } = await startEngine(t, { env: { ...connectEnv(asc.url), ASO_APPROVAL_CAPABILITY: TOKEN } });
  const meta = (token) => ({ progressToken: token, approvalCapability: TOKEN });
  const batchOf = async (name, args) => {
    const { isError, value } = await engine.call(name, args, meta(`${name}-token`));
    assert.equal(isError, false, JSON.stringify(value));
    return value.batch;
  };
  const first = await batchOf('propose_bulk_listing_change', { items: BOTH });
  const revisions = Object.fromEntries(first.changes.map((c) => [c.id, c.revision]));
  assert.equal((await batchOf('apply_change_batch', { change_batch_id: first.id, batch_id: `bulk-${first.id}-AAAA0001`, expected_revisions: revisions })).status, 'applied');
  const reports = engine.notifications.filter((n) => n.method === 'notifications/progress' && n.params.progressToken === 'apply_change_batch-token');
  assert.deepEqual(reports.map((n) => [n.params.progress, n.params.total]), [[0, 2], [1, 2], [2, 2]]);

  // The app gives up on a step (its time-out) while a write hangs.
  const second = await batchOf('propose_bulk_listing_change', { items: [
    { app_id: OWN, locale: 'en-US', fields: { description: 'Sleep tracking is here.', whats_new: 'Sleep.' } },
    { app_id: OWN, locale: 'de-DE', fields: { description: 'Jetzt mit Schlaf.' } },
  ] });
  asc.setFault(OWN, { field: 'description', kind: 'hang' });
  const id = engine.nextId();
  const running = engine.requestRaw('tools/call', { name: 'apply_change_batch', arguments: { change_batch_id: second.id, batch_id: `bulk-${second.id}-BBBB0002`, expected_revisions: Object.fromEntries(second.changes.map((c) => [c.id, c.revision])) }, _meta: meta('late') }, id);
  await asc.writesReached(asc.writes.length + 1);
  engine.notify('notifications/cancelled', { requestId: id, reason: 'request timed out; reconcile any sent writes' });
  asc.releaseHung();
  const read = await waitFor(async () => {
    const batch = (await engine.call('get_change_batch', { change_batch_id: second.id })).value.batch;
    return batch.last_step?.finished_at ? batch : null;
  }, 'the step to end');
  assert.equal(read.status, 'cancelled');
  assert.deepEqual(read.changes.map((c) => [c.status, c.result?.fields]), [
    ['partial', { description: { status: 'applied' }, whats_new: { status: 'failed', error: 'Not written: the apply stopped before this field.' } }],
    ['failed', { description: { status: 'failed', error: 'Not written: the step was stopped before it reached this change.' } }],
  ]);
  assert.equal(asc.listing(OWN).versions[0].localizations['en-US'].whatsNew, 'Bug fixes.', 'nothing was written after the time-out');
  void running;
});

test('a new language is added with its values when applied, and removed again by undo', async (t) => {
  const h = await harness(t);
  const fresh = (await h.call('get_my_listing', { app_id: OWN, locale: 'fr-FR' })).value;
  assert.deepEqual([fresh.locale_missing, fresh.unavailable_fields, fresh.field_access.promotional_text.goes_live, fresh.field_access.name.can_update], [true, [], 'after_review', true]);
  const batch = await h.propose([{ app_id: OWN, locale: 'fr-FR', fields: { name: 'Pulse Forme', subtitle: 'Pas et sommeil', description: 'Pulse compte vos pas.', promotional_text: 'Nouveau : sommeil.', marketing_url: null } }]);
  assert.deepEqual(batch.changes[0].rows.map(({ field, before, goes_live, where }) => [field, before, goes_live, where]), [
    ['name', null, 'after_review', 'App Information, new language'],
    ['subtitle', null, 'after_review', 'App Information, new language'],
    ['description', null, 'after_review', 'Version 2.4 (Prepare for Submission), new language'],
    ['promotional_text', null, 'after_review', 'Version 2.4 (Prepare for Submission), new language'],
  ], 'promotional text of a new language waits for the version; clearing an absent field is no change');

  const applied = await h.step('apply_change_batch', batch);
  assert.equal(applied.status, 'applied', JSON.stringify(applied.changes[0].result));
  assert.deepEqual(h.fieldsOf(applied), { 'fr-FR': { name: 'applied', subtitle: 'applied', description: 'applied', promotional_text: 'applied' } });
  assert.deepEqual([h.live('name', 'info-next', 'fr-FR'), h.live('promotionalText', 'v-next', 'fr-FR')], ['Pulse Forme', 'Nouveau : sommeil.']);
  assert.deepEqual(h.asc.writes.map((w) => [w.method, w.outcome]), [['POST', 'created'], ['POST', 'created']], 'one write per entry');

  // The editor now reads the language, and can change it like any other.
  const listing = (await h.call('get_my_listing', { app_id: OWN, locale: 'fr-FR' })).value;
  assert.deepEqual([listing.locale_missing, listing.field_access.subtitle.can_update], [undefined, true]);

  const undone = await h.step('undo_change_batch', applied);
  assert.equal(undone.status, 'reverted');
  const now = h.asc.listing(OWN);
  assert.deepEqual([now.appInfos[0].localizations['fr-FR'], now.versions[0].localizations['fr-FR']], [undefined, undefined]);

  // Without a version being prepared a new language can't be added.
  h.asc.setState(OWN, 'WAITING_FOR_REVIEW');
  const refused = await h.propose([{ app_id: OWN, locale: 'it', fields: { description: 'Passi.' } }]);
  assert.deepEqual([refused.changes.length, refused.rejected[0].needs_version], [0, true]);
});
