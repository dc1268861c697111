// Staged listing changes against the App Store Connect stand-in: what a
// proposal holds, every road through apply, retry, undo, recover and expiry,
// and that nothing reaches App Store Connect that the rules keep out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changesHarness, preparedListings, OWN } from './helpers/changes-harness.js';
import { defaultListings } from './helpers/fake-connect.js';
import { waitFor } from './helpers/engine.js';

const patches = (asc) => asc.writes.length;

test('a proposal holds the live values, where each field lives and when it goes live', async (t) => {
  const h = await changesHarness(t);
  const change = await h.change('propose_listing_change', {
    app_id: OWN,
    fields: { keywords: 'fitness,steps,pedometer', subtitle: 'Steps, sleep and heart rate', promotional_text: 'Now with sleep.', whats_new: 'Bug fixes.' },
    summary: 'Keyword field edited in Optimize.',
    expected_context: { title: 'Pulse Fitness Tracker', subtitle: 'Steps, runs and heart rate' },
  });
  assert.match(change.id, /^chg_[0-9a-f]{16}$/);
  assert.deepEqual(
    { revision: change.revision, kind: change.kind, status: change.status, app_id: change.app_id, app_name: change.app_name, locale: change.locale, locale_name: change.locale_name, summary: change.summary },
    { revision: 'r1', kind: 'listing', status: 'pending', app_id: OWN, app_name: 'Pulse Fitness Tracker', locale: 'en-US', locale_name: 'English (U.S.)', summary: 'Keyword field edited in Optimize.' },
  );
  assert.deepEqual(change.rows, [
    { field: 'keywords', label: 'Keywords', before: 'fitness,tracker,steps', after: 'fitness,steps,pedometer', max: 100, goes_live: 'after_review', where: 'Version 2.4 (Prepare for Submission)' },
    { field: 'subtitle', label: 'Subtitle', before: 'Steps, runs and heart rate', after: 'Steps, sleep and heart rate', max: 30, goes_live: 'after_review', where: 'App Information' },
    { field: 'promotional_text', label: 'Promotional Text', before: 'New: weekly goals.', after: 'Now with sleep.', max: 170, goes_live: 'now', where: 'Version 2.3 (Ready for Sale)' },
  ], 'the unchanged release notes are left out');
  assert.deepEqual(change.warnings, ["What's New already reads this way in App Store Connect, so it was left out."]);
  assert.equal(typeof change.next_step, 'string');
  assert.equal(change.result, undefined);
  assert.equal(patches(h.asc), 0, 'proposing writes nothing');

  assert.deepEqual(await h.stored(change.id), change);
  const listed = (await h.call('list_changes', { app_id: OWN, limit: 30 })).value.changes;
  assert.deepEqual(listed.map((c) => c.id), [change.id]);
  assert.deepEqual((await h.call('list_changes', { ids: ['chg_0000000000000000'] })).value.changes, []);
});

test('a proposal warns of each field that changed since the draft was written', async (t) => {
  const h = await changesHarness(t);
  const cases = [
    ['the subtitle as researched', { subtitle: 'Steps, runs and heart rate' }, []],
    ['the subtitle edited since', { subtitle: 'Steps and runs' }, ['Subtitle changed in App Store Connect since this draft was written. Check the proposal against the current text.']],
    ['"title" stands for the name', { title: 'Pulse', subtitle: 'Steps, runs and heart rate' }, ['Name changed in App Store Connect since this draft was written. Check the proposal against the current text.']],
    ['a field the context leaves out', { keywords: 'fitness,tracker,steps' }, []],
  ];
  for (const [label, context, warnings] of cases) {
    const change = await h.change('propose_listing_change', { app_id: OWN, fields: { name: 'Pulse Steps', subtitle: 'Steps and sleep' }, expected_context: context });
    assert.deepEqual(change.warnings, warnings, label);
  }
  const titled = await h.change('propose_listing_change', { app_id: OWN, fields: { title: 'Pulse Steps' } });
  assert.deepEqual(titled.rows.map((row) => [row.field, row.after]), [['name', 'Pulse Steps']], 'the research name of the field is the name');
});

test('proposals App Store Connect could not take are refused with the reason', async (t) => {
  const live = await changesHarness(t, { listings: defaultListings() });
  const h = await changesHarness(t);
  const cases = [
    ['a version field with no version being prepared', live, { app_id: OWN, fields: { keywords: 'a,b' } }, 'STATE_CONFLICT', /being prepared/],
    ['the name with no app info being prepared', live, { app_id: OWN, fields: { name: 'Pulse' } }, 'STATE_CONFLICT', /being prepared/],
    ['a field the listing has not', h, { app_id: OWN, fields: { screenshots: 'x' } }, 'VALIDATION_FAILED', /"screenshots", which is not a listing field/],
    ['no fields', h, { app_id: OWN, fields: {} }, 'VALIDATION_FAILED', /at least one field/],
    ['a locale the version lacks', h, { app_id: OWN, locale: 'fr-FR', fields: { keywords: 'a' } }, 'VALIDATION_FAILED', /no French \(fr-FR\) localization/],
    ['an empty name', h, { app_id: OWN, fields: { name: '  ' } }, 'VALIDATION_FAILED', /Name can't be empty/],
    ['nothing different from what is live', h, { app_id: OWN, fields: { keywords: 'fitness,tracker,steps' } }, 'VALIDATION_FAILED', /nothing to change/],
    ['the app name under both of its keys', h, { app_id: OWN, fields: { title: 'Pulse', name: 'Pulse Go' } }, 'VALIDATION_FAILED', /both "title" and "name"/],
  ];
  for (const [label, harness, args, code, message] of cases) {
    const error = await harness.failure('propose_listing_change', args);
    assert.equal(error.code, code, label);
    assert.match(error.message, message, label);
  }
  // Promotional text goes to the live version, which takes it.
  const promo = await live.change('propose_listing_change', { app_id: OWN, fields: { promotional_text: 'Spring sale.' } });
  assert.deepEqual([promo.rows[0].goes_live, promo.rows[0].where], ['now', 'Version 2.3 (Ready for Sale)']);

  const unconnected = await changesHarness(t, { env: { ASO_ASC_PRIVATE_KEY: '' } });
  const error = await unconnected.failure('propose_listing_change', { app_id: OWN, fields: { keywords: 'a' } });
  assert.deepEqual([error.code, error.message], ['AUTHENTICATION_REQUIRED', "App Store Connect isn't connected."]);
});

test('apply writes every row, reads them back and moves r1 -> r2 applying -> r3 applied', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,steps,pedometer', subtitle: 'Steps and sleep', promotional_text: 'Now with sleep.' } });

  const stale = await h.failure('apply_change', { id: proposed.id, expected_revision: 'r7' });
  assert.deepEqual([stale.code, stale.message], ['STATE_CONFLICT', 'The change was updated since you opened it. Review it again.']);
  assert.equal(patches(h.asc), 0);

  const applied = await h.change('apply_change', { id: proposed.id, expected_revision: 'r1' });
  assert.equal(applied.status, 'applied');
  assert.equal(applied.revision, 'r3');
  assert.equal(applied.result.verified, true);
  assert.ok(!Number.isNaN(Date.parse(applied.applied_at)));
  assert.equal(applied.next_step, 'Promotional text is live now. Submit version 2.4 for review to make it public.');
  assert.deepEqual(applied.result.fields, { keywords: { status: 'applied' }, subtitle: { status: 'applied' }, promotional_text: { status: 'applied' } });
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next'), h.live('promotionalText', 'version-100000001-1')], ['fitness,steps,pedometer', 'Steps and sleep', 'Now with sleep.']);
  assert.deepEqual(h.asc.writes.map((w) => [w.path, Object.keys(w.attributes)]), [
    ['/v1/appStoreVersionLocalizations/v-next-en-US', ['keywords']],
    ['/v1/appInfoLocalizations/info-next-en-US', ['subtitle']],
    ['/v1/appStoreVersionLocalizations/version-100000001-1-en-US', ['promotionalText']],
  ]);
  const writes = h.asc.seen.filter((s) => s.path.startsWith('/v1/app') && s.path.includes('Localizations/'));
  assert.ok(writes.length > 0 && writes.every((s) => s.claims?.aud === 'appstoreconnect-v1'), 'every write carries a signed token');
  assert.deepEqual(h.ctx.writing.size, 0);
  const log = await h.ctx.read(({ changes }) => changes.log(proposed.id));
  assert.deepEqual(log.map((l) => [l.revision, l.status, l.operation]), [[1, 'pending', 'propose'], [2, 'applying', 'apply'], [3, 'applied', 'settle_apply']]);

  const again = await h.failure('apply_change', { id: proposed.id });
  assert.equal(again.code, 'STATE_CONFLICT', 'an applied change is not applied twice');
  assert.equal(patches(h.asc), 3);

  // Two applies of one change at once (the chat and a card): one writes, the other is refused.
  const twice = await h.change('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  const both = await Promise.all([h.call('apply_change', { id: twice.id }), h.call('apply_change', { id: twice.id })]);
  assert.deepEqual(both.map((r) => (r.isError ? r.value.error.code : r.value.change.status)).sort(), ['STATE_CONFLICT', 'applied']);
  assert.equal(patches(h.asc), 4);
});

test('apply a subset with an override: only those rows are written, the rest are dropped as skipped', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,steps,pedometer', subtitle: 'Steps and sleep', description: 'New description.' } });
  const refusals = [
    [{ fields: [] }, /names no row/],
    [{ fields: ['name'] }, /"name", which this change doesn't have/],
    [{ fields: ['keywords'], overrides: { subtitle: 'Other' } }, /"subtitle", which is not among the fields being applied/],
  ];
  for (const [args, message] of refusals) {
    const error = await h.failure('apply_change', { id: proposed.id, ...args });
    assert.equal(error.code, 'VALIDATION_FAILED');
    assert.match(error.message, message);
  }
  assert.equal((await h.stored(proposed.id)).revision, 'r1', 'a refused apply changes nothing');

  const applied = await h.change('apply_change', { id: proposed.id, expected_revision: 'r1', fields: ['keywords', 'subtitle'], overrides: { keywords: 'fitness,pedometer' } });
  assert.equal(applied.status, 'applied');
  assert.deepEqual(applied.rows.map((r) => [r.field, r.after]), [['keywords', 'fitness,pedometer'], ['subtitle', 'Steps and sleep']]);
  assert.deepEqual(applied.result.fields.description, { status: 'skipped' });
  assert.deepEqual([h.live('keywords'), h.live('description')], ['fitness,pedometer', 'Pulse tracks your steps, runs and heart rate.']);
  assert.equal(applied.next_step, 'Submit version 2.4 for review to make it public.');
});

test('values over their limit are kept with a warning at propose and never reach App Store Connect', async (t) => {
  const h = await changesHarness(t);
  // 51 characters but 102 bytes: within a character count, over App Store Connect's byte count.
  const umlauts = 'ü'.repeat(51);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: umlauts, subtitle: '🏃'.repeat(30) } });
  assert.equal(proposed.rows[0].after, umlauts, 'the value is kept for the user to trim');
  assert.deepEqual(proposed.warnings, ["Keywords is 102 bytes, over App Store Connect's limit of 100 bytes. Trim it before applying: App Store Connect won't take it."],
    'thirty emoji are thirty characters, within the subtitle limit');

  const refused = await h.failure('apply_change', { id: proposed.id });
  assert.equal(refused.code, 'VALIDATION_FAILED');
  assert.match(refused.message, /Keywords is 102 bytes.*Nothing was written/);
  const overridden = await h.failure('apply_change', { id: proposed.id, overrides: { keywords: 'ü'.repeat(50), subtitle: '🏃'.repeat(31) } });
  assert.match(overridden.message, /^Subtitle is 31 characters/, 'an override is checked as well');
  assert.equal(patches(h.asc), 0);
  assert.equal((await h.stored(proposed.id)).status, 'pending');

  const trimmed = await h.change('apply_change', { id: proposed.id, overrides: { keywords: 'ü'.repeat(50) } });
  assert.equal(trimmed.status, 'applied');
  assert.equal(h.live('keywords'), 'ü'.repeat(50), 'exactly 100 bytes is within the limit');
});

test('conflict: a value changed behind the app is not overwritten; refresh re-reads it, discard drops it', async (t) => {
  const h = await changesHarness(t);
  const first = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  h.asc.setFields(OWN, { keywords: 'someone,else' }, { target: 'editable' });

  const conflict = await h.change('apply_change', { id: first.id, expected_revision: 'r1' });
  assert.equal(conflict.status, 'conflict');
  assert.equal(conflict.revision, 'r2');
  assert.deepEqual(conflict.result.conflicts, [{ field: 'keywords', label: 'Keywords', expected: 'fitness,tracker,steps', actual: 'someone,else' }]);
  assert.equal(patches(h.asc), 0, 'nothing is written, not even the field without conflict');

  const retried = await h.failure('retry_change', { id: first.id, expected_revision: 'r2' });
  assert.equal(retried.code, 'STATE_CONFLICT');
  const refreshed = await h.change('refresh_change', { id: first.id });
  assert.deepEqual([refreshed.status, refreshed.revision, refreshed.rows[0].before, refreshed.result], ['pending', 'r3', 'someone,else', undefined]);
  assert.equal((await h.change('apply_change', { id: first.id, expected_revision: 'r3' })).status, 'applied');
  assert.equal(h.live('keywords'), 'fitness,pedometer');

  const second = await h.change('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  h.asc.setFields(OWN, { whatsNew: 'Typed in App Store Connect.' }, { target: 'editable' });
  assert.equal((await h.change('apply_change', { id: second.id })).status, 'conflict');
  const discarded = await h.change('discard_change', { id: second.id });
  assert.deepEqual([discarded.status, discarded.revision], ['discarded', 'r3']);
  assert.equal(h.live('whatsNew'), 'Typed in App Store Connect.');
});

test('a write App Store Connect refuses: partial or failed, then retry writes only what is missing', async (t) => {
  const h = await changesHarness(t);
  const partial = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'fail', detail: 'The subtitle contains a term that is not allowed.' });
  const some = await h.change('apply_change', { id: partial.id });
  assert.equal(some.status, 'partial');
  assert.match(some.result.error, /didn't take Subtitle: App Store Connect refused the new value: The subtitle contains a term that is not allowed\./);
  assert.deepEqual(some.result.fields, { keywords: { status: 'applied' }, subtitle: { status: 'failed', error: 'App Store Connect refused the new value: The subtitle contains a term that is not allowed.' } });
  assert.equal((await h.failure('discard_change', { id: partial.id })).code, 'STATE_CONFLICT', 'a partly written change is undone, never discarded');

  const stale = await h.failure('retry_change', { id: partial.id, expected_revision: 'r1' });
  assert.equal(stale.code, 'STATE_CONFLICT');
  const before = patches(h.asc);
  const done = await h.change('retry_change', { id: partial.id, expected_revision: some.revision });
  assert.equal(done.status, 'applied');
  assert.deepEqual(h.asc.writes.slice(before).map((w) => Object.keys(w.attributes)), [['subtitle']], 'the keywords are not written again');

  const failed = await h.change('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  h.asc.setFault(OWN, { field: 'whatsNew', kind: 'fail' });
  const none = await h.change('apply_change', { id: failed.id });
  assert.equal(none.status, 'failed');
  assert.match(none.result.error, /What's New/);
  assert.equal(none.applied_at, undefined);
  const retried = await h.change('retry_change', { id: failed.id, expected_revision: none.revision });
  assert.equal(retried.status, 'applied');
  assert.equal(h.live('whatsNew'), 'Sleep tracking.');
});

test('a retry never turns a partly written change into a conflict that could be discarded', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'fail' });
  const some = await h.change('apply_change', { id: proposed.id });
  h.asc.setFields(OWN, { subtitle: 'Edited by hand' }, { target: 'editable' });
  const retried = await h.change('retry_change', { id: proposed.id, expected_revision: some.revision });
  assert.equal(retried.status, 'partial');
  assert.deepEqual(retried.result.conflicts, [{ field: 'subtitle', label: 'Subtitle', expected: 'Steps, runs and heart rate', actual: 'Edited by hand' }]);
  assert.equal(h.live('subtitle', 'info-next'), 'Edited by hand');
  assert.equal((await h.failure('discard_change', { id: proposed.id })).code, 'STATE_CONFLICT');
});

test('a read-back that differs: applied but not verified, and still undoable', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  h.asc.setFault(OWN, { field: 'keywords', kind: 'differ', value: 'fitness,pedometer,' });
  const applied = await h.change('apply_change', { id: proposed.id });
  assert.deepEqual([applied.status, applied.result.verified, applied.result.fields.keywords.status], ['applied', false, 'unverified']);
  const undone = await h.change('undo_change', { id: proposed.id });
  assert.equal(undone.status, 'reverted');
  assert.equal(h.live('keywords'), 'fitness,tracker,steps');
});

test('undo puts the earlier values back; an undo that cannot be done is an error and overwrites nothing', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  await h.change('apply_change', { id: proposed.id });
  const undone = await h.change('undo_change', { id: proposed.id });
  assert.deepEqual([undone.status, undone.revision], ['reverted', 'r5']);
  assert.ok(!Number.isNaN(Date.parse(undone.result.reverted_at)));
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next')], ['fitness,tracker,steps', 'Steps, runs and heart rate']);
  assert.equal((await h.failure('undo_change', { id: proposed.id })).code, 'STATE_CONFLICT', 'a reverted change is not undone twice');

  // Someone edits one of the two fields after Orvane wrote them.
  const other = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  await h.change('apply_change', { id: other.id });
  h.asc.setFields(OWN, { subtitle: 'Edited by hand' }, { target: 'editable' });
  const before = patches(h.asc);
  const refused = await h.failure('undo_change', { id: other.id });
  assert.equal(refused.code, 'STATE_CONFLICT');
  assert.match(refused.message, /^Nothing was undone\. Subtitle now reads "Edited by hand" in App Store Connect, not the value Orvane wrote/);
  assert.equal(patches(h.asc), before, 'neither field is written');
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next')], ['fitness,pedometer', 'Edited by hand']);
  const held = await h.stored(other.id);
  assert.equal(held.status, 'applied');
  assert.equal(held.result.undo_error, refused.message, 'the card shows why');

  // The version went to review: App Store Connect would refuse the write.
  const third = await h.change('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  await h.change('apply_change', { id: third.id });
  h.asc.setState(OWN, 'WAITING_FOR_REVIEW', { id: 'v-next' });
  const frozen = await h.failure('undo_change', { id: third.id });
  assert.match(frozen.message, /Version 2\.4 \(Prepare for Submission\) is no longer being prepared/);
  assert.equal(patches(h.asc), before + 1);
});

test('an undo write App Store Connect refuses is an error too, and the change stays applied', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } });
  await h.change('apply_change', { id: proposed.id });
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'fail' });
  const error = await h.failure('undo_change', { id: proposed.id });
  assert.match(error.message, /didn't take the earlier Subtitle/);
  const held = await h.stored(proposed.id);
  assert.deepEqual([held.status, held.result.fields.keywords.status, held.result.fields.subtitle.status], ['partial', 'reverted', 'applied']);
  assert.equal((await h.change('undo_change', { id: proposed.id })).status, 'reverted', 'the second undo finishes the rest');
});

test('recover settles a write whose answer never came, from the read-back, writing nothing', async (t) => {
  const h = await changesHarness(t);
  const cases = [
    ['the write landed', true, 'applied', 'fitness,pedometer'],
    ['the write was lost', false, 'failed', 'fitness,tracker,steps'],
  ];
  for (const [label, applied, status, value] of cases) {
    h.asc.setFields(OWN, { keywords: 'fitness,tracker,steps' }, { target: 'editable' });
    const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
    h.asc.setFault(OWN, { field: 'keywords', kind: 'hang', applied });
    const count = patches(h.asc);
    const abort = new AbortController();
    const pending = h.call('apply_change', { id: proposed.id }, { signal: abort.signal }).then(() => 'answered', () => 'cancelled');
    await h.asc.writesReached(count + 1);
    const busy = await h.failure('recover_change', { id: proposed.id });
    assert.match(busy.message, /still writing/, label);
    abort.abort('request timed out');
    assert.equal(await pending, 'cancelled', label);
    // The write once sent is not given up with the call: it is still on its way.
    assert.match((await h.failure('recover_change', { id: proposed.id })).message, /still writing/, label);
    h.asc.releaseHung({ drop: true });
    await waitFor(() => h.ctx.writing.size === 0, 'the cancelled apply to stop');
    assert.equal((await h.stored(proposed.id)).status, 'applying', `${label}: left for recovery`);
    assert.equal((await h.failure('discard_change', { id: proposed.id })).code, 'STATE_CONFLICT', label);

    const recovered = await h.change('recover_change', { id: proposed.id });
    assert.equal(recovered.status, status, label);
    assert.equal(h.live('keywords'), value, label);
    assert.equal(patches(h.asc), count + 1, `${label}: recovery writes nothing`);
  }
  const pendingOne = await h.change('propose_listing_change', { app_id: OWN, fields: { subtitle: 'Steps and sleep' } });
  assert.equal((await h.failure('recover_change', { id: pendingOne.id })).code, 'STATE_CONFLICT');
});

test('recover settles an undo whose answer never came', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  await h.change('apply_change', { id: proposed.id });
  h.asc.setFault(OWN, { field: 'keywords', kind: 'hang' });
  const abort = new AbortController();
  const pending = h.call('undo_change', { id: proposed.id }, { signal: abort.signal }).catch(() => null);
  await h.asc.writesReached(2);
  abort.abort();
  await pending;
  h.asc.releaseHung({ drop: true });
  await waitFor(() => h.ctx.writing.size === 0, 'the cancelled undo to stop');
  assert.equal((await h.stored(proposed.id)).status, 'reverting');
  const recovered = await h.change('recover_change', { id: proposed.id });
  assert.equal(recovered.status, 'reverted');
  assert.ok(recovered.result.reverted_at);
});

test('expired: a version no longer being prepared, or a proposal left for longer than its time', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  h.asc.setState(OWN, 'WAITING_FOR_REVIEW', { id: 'v-next' });
  const error = await h.failure('apply_change', { id: proposed.id, expected_revision: 'r1' });
  assert.equal(error.code, 'STATE_CONFLICT');
  assert.match(error.message, /Version 2\.4 \(Prepare for Submission\) is no longer being prepared.*expired/);
  const expired = await h.stored(proposed.id);
  assert.deepEqual([expired.status, expired.revision], ['expired', 'r2']);
  assert.match(expired.next_step, /^This proposal expired: Version 2\.4/);
  assert.equal(patches(h.asc), 0);
  assert.equal((await h.failure('discard_change', { id: proposed.id })).code, 'STATE_CONFLICT');

  h.asc.setState(OWN, 'PREPARE_FOR_SUBMISSION', { id: 'v-next' });
  const old = await h.change('propose_listing_change', { app_id: OWN, fields: { subtitle: 'Steps and sleep' } });
  h.advance(13 * 86_400_000);
  assert.equal((await h.stored(old.id)).status, 'pending');
  h.advance(1 * 86_400_000);
  const lapsed = await h.stored(old.id);
  assert.deepEqual([lapsed.status, lapsed.revision], ['expired', 'r2']);
  assert.match(lapsed.next_step, /after 14 days/);
  assert.equal((await h.failure('apply_change', { id: old.id })).code, 'STATE_CONFLICT');
  assert.equal(patches(h.asc), 0);
});

test('refreshing a failed change whose version moved on expires it', async (t) => {
  const h = await changesHarness(t, { listings: preparedListings() });
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  h.asc.setFault(OWN, { field: 'keywords', kind: 'fail' });
  assert.equal((await h.change('apply_change', { id: proposed.id })).status, 'failed');
  h.asc.setState(OWN, 'WAITING_FOR_REVIEW', { id: 'v-next' });
  const refreshed = await h.change('refresh_change', { id: proposed.id });
  assert.deepEqual([refreshed.status, refreshed.revision], ['expired', 'r5']);
});
