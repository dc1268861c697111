// The listing history: saved versions with their fields and what followed
// them, names, comparisons, restores that only stage, and the impact of a
// change over stored daily reports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changesHarness, preparedListings, OWN } from './helpers/changes-harness.js';
import { defaultListings } from './helpers/fake-connect.js';
import { seedPageReports, reportDays } from './helpers/page-reports.js';
import { compareVersions, screenshotDiff } from '../src/tracking/listing-history.js';

const SHOT = (name) => `https://images.example.com/${name}.png`;
const FILLED = (name) => `https://images.example.com/${name}/1290x2796bb.png`;

function withScreenshots(listings, shots) {
  const live = listings[OWN].versions.find((v) => v.state === 'READY_FOR_SALE');
  live.screenshots = { 'en-US': shots.map(SHOT) };
  return listings;
}

async function ok(h, name, args) {
  const { isError, value } = await h.call(name, args);
  assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
  return value;
}

test('versions: readings and imports are saved with fields, parents, names and what followed', async (t) => {
  const h = await changesHarness(t, { listings: withScreenshots(preparedListings(), ['a', 'b']) });
  await ok(h, 'get_my_listing', { app_id: OWN });
  h.advance(60_000);
  const imported = await ok(h, 'import_listing_versions', { app_id: OWN });
  assert.deepEqual(imported.versions.map((v) => [v.locale, v.changed_fields]), [['en-US', ['screenshots']]],
    'only the locale whose screenshots were first seen now gets a new version');

  h.asc.setFields(OWN, { subtitle: 'Steps and sleep' });
  h.advance(60_000);
  await ok(h, 'get_my_listing', { app_id: OWN });
  const { versions } = await ok(h, 'list_listing_versions', { app_id: OWN, limit: 300 });
  const english = versions.filter((v) => v.locale === 'en-US');
  assert.deepEqual(english.map((v) => [v.source, v.label, v.changed_fields]), [
    ['sync', 'Saved listing', ['subtitle']],
    ['import', 'Imported from App Store Connect', ['screenshots']],
    ['sync', 'Saved listing', []],
  ], 'newest first');
  const ids = english.map((v) => v.id);
  assert.ok(ids[0] > ids[1] && ids[1] > ids[2], 'ids grow with time');
  assert.deepEqual(english.map((v) => v.parent_id), [ids[1], ids[2], null]);
  assert.deepEqual(english[0].fields.screenshots, [FILLED('a'), FILLED('b')], 'a text reading keeps the screenshots seen before');
  assert.equal(english[0].fields.subtitle, 'Steps and sleep');
  assert.ok(english.every((v) => v.phase === undefined && v.name === null));
  assert.deepEqual(english[0].results.windows.map((w) => [w.days, w.status]), [[7, 'pending'], [14, 'pending']]);
  assert.deepEqual(english[2].results.windows, [], 'the first version changed nothing to follow');

  for (const [name, stored] of [['Before holiday update', 'Before holiday update'], ['  ', '  '], ['', null], [null, null]]) {
    await ok(h, 'name_listing_version', { id: ids[1], name });
    const after = (await ok(h, 'list_listing_versions', { app_id: OWN })).versions.find((v) => v.id === ids[1]);
    assert.equal(after.name, stored, JSON.stringify(name));
  }
  assert.equal((await h.failure('name_listing_version', { id: 999999, name: 'x' })).code, 'RESOURCE_NOT_FOUND');
  assert.equal((await h.failure('name_listing_version', { id: 'abc', name: 'x' })).code, 'VALIDATION_FAILED');
});

test('what followed a version: tracked keyword ranks 7 and 14 days after it', async (t) => {
  const h = await changesHarness(t);
  await ok(h, 'get_my_listing', { app_id: OWN });
  h.asc.setFields(OWN, { keywords: 'fitness,steps,sleep' });
  h.advance(1000);
  await ok(h, 'get_my_listing', { app_id: OWN });
  const changedAt = h.ctx.now().getTime();
  const at = (days) => new Date(changedAt + days * 86_400_000).toISOString();
  await h.ctx.write(({ watch, ranks }) => {
    for (const keyword of ['step counter', 'sleep tracker']) watch.addKeyword(Number(OWN), 'US', keyword, at(-5));
    ranks.addPoint({ appId: Number(OWN), country: 'US', keywordNorm: 'step counter', checkedAt: at(-1), position: 12, resultsChecked: 50, top3: '[]' });
    ranks.addPoint({ appId: Number(OWN), country: 'US', keywordNorm: 'step counter', checkedAt: at(3), position: 9, resultsChecked: 50, top3: '[]' });
    ranks.addPoint({ appId: Number(OWN), country: 'US', keywordNorm: 'step counter', checkedAt: at(10), position: 7, resultsChecked: 50, top3: '[]' });
  });
  h.advance(8 * 86_400_000);
  let latest = (await ok(h, 'list_listing_versions', { app_id: OWN })).versions.find((v) => v.locale === 'en-US');
  const [week, fortnight] = latest.results.windows;
  assert.equal(week.status, 'observed');
  assert.deepEqual(week.keywords, [
    { keyword: 'step counter', before: { position: 12 }, after: { position: 9 } },
    { keyword: 'sleep tracker', before: null, after: null },
  ]);
  assert.equal(fortnight.status, 'pending');
  h.advance(7 * 86_400_000);
  latest = (await ok(h, 'list_listing_versions', { app_id: OWN })).versions.find((v) => v.locale === 'en-US');
  assert.deepEqual(latest.results.windows[1].keywords[0].after, { position: 7 });
});

test('comparison of field kinds: texts, keyword terms, screenshot slots and the icon', () => {
  const version = (id, locale, fields) => ({ id, locale, fields });
  const diff = compareVersions(
    version(1, 'en-US', { name: 'Pulse', keywords: 'fitness, Steps,run', screenshots: [SHOT('a'), SHOT('b'), SHOT('c')], icon: SHOT('i1'), custom_note: 'x' }),
    version(2, 'de-DE', { name: 'Pulse', keywords: 'steps,sleep, fitness', screenshots: [SHOT('b'), SHOT('d')], icon: SHOT('i2'), subtitle: 'New' }),
  );
  assert.equal(diff.same_locale, false);
  assert.deepEqual(diff.fields.map((f) => [f.key, f.label, f.kind, f.changed]), [
    ['name', 'Title', 'text', false],
    ['subtitle', 'Subtitle', 'text', true],
    ['keywords', 'Keyword field', 'keywords', true],
    ['screenshots', 'Screenshots', 'screenshots', true],
    ['icon', 'Icon', 'image', true],
    ['custom_note', 'Custom Note', 'text', true],
  ]);
  assert.deepEqual(diff.fields[1], { key: 'subtitle', label: 'Subtitle', kind: 'text', before: null, after: 'New', changed: true });
  assert.deepEqual(diff.fields[2].diff, { added: ['sleep'], removed: ['run'], kept: ['steps', 'fitness'] }, 'terms compare without case or spaces');
  assert.deepEqual(diff.fields[4], { key: 'icon', label: 'Icon', kind: 'image', before: SHOT('i1'), after: SHOT('i2'), changed: true });

  const cases = [
    ['one moved up, one replaced, one dropped', ['a', 'b', 'c'], ['b', 'd'], { added: ['d'], removed: ['a', 'c'], replaced: 1, reordered: false, slots: 3 }],
    ['same images, new order', ['a', 'b', 'c'], ['c', 'a', 'b'], { added: [], removed: [], replaced: 0, reordered: true, slots: 3 }],
    ['one added at the end', ['a'], ['a', 'b'], { added: ['b'], removed: [], replaced: 0, reordered: false, slots: 2 }],
    ['none before', [], ['a'], { added: ['a'], removed: [], replaced: 0, reordered: false, slots: 1 }],
  ];
  for (const [name, before, after, want] of cases) {
    const got = screenshotDiff(before.map(SHOT), after.map(SHOT));
    assert.deepEqual({ added: got.added, removed: got.removed, replaced: got.replaced, reordered: got.reordered, slots: got.rows.length },
      { ...want, added: want.added.map(SHOT), removed: want.removed.map(SHOT) }, name);
  }
  const short = screenshotDiff([SHOT('a'), SHOT('b'), SHOT('c')], [SHOT('a'), SHOT('b')]);
  assert.deepEqual(short.rows[2], { before: SHOT('c'), after: null }, 'a missing slot is null on its side');
});

test('diff_listing_versions answers over saved versions, and refuses unknown ids', async (t) => {
  const h = await changesHarness(t);
  await ok(h, 'get_my_listing', { app_id: OWN });
  h.asc.setFields(OWN, { keywords: 'fitness,sleep' });
  h.advance(1000);
  await ok(h, 'get_my_listing', { app_id: OWN });
  const [to, from] = (await ok(h, 'list_listing_versions', { app_id: OWN, locale: 'en-US' })).versions;
  const { diff } = await ok(h, 'diff_listing_versions', { from_id: from.id, to_id: to.id });
  assert.equal(diff.from.id, from.id);
  assert.equal(diff.same_locale, true);
  assert.deepEqual(diff.fields.filter((f) => f.changed).map((f) => [f.key, f.diff]),
    [['keywords', { added: ['sleep'], removed: ['tracker', 'steps', 'heart rate', 'running'], kept: ['fitness'] }]]);
  assert.equal((await h.failure('diff_listing_versions', { from_id: from.id, to_id: 424242 })).code, 'RESOURCE_NOT_FOUND');
});

test('restore: staged as a pending change when a version can take it, else prepared to copy by hand', async (t) => {
  const cases = [
    ['connected, a version being prepared', preparedListings(), {}, 'staged'],
    ['connected, nothing being prepared', defaultListings(), {}, 'manual'],
    ['not connected', preparedListings(), { ASO_ASC_KEY_ID: '' }, 'manual'],
  ];
  for (const [name, listings, env, mode] of cases) {
    await t.test(name, async (t) => {
      const h = await changesHarness(t, { listings, env });
      // The version to restore is the live listing as it was; then it changed.
      await h.ctx.write(({ listings: store }) => store.record(Number(OWN), 'en-US', {
        name: 'Pulse Fitness Tracker', subtitle: 'Old subtitle', keywords: 'old,words', description: null, screenshots: [SHOT('a')],
      }, { now: h.ctx.now().toISOString(), source: 'import' }));
      const [saved] = (await h.ctx.read(({ listings: store }) => store.recent(Number(OWN), { limit: 1 })));
      const answer = await ok(h, 'restore_listing_version', { id: saved.id });
      assert.equal(answer.mode, mode);
      assert.deepEqual(h.asc.writes, [], 'a restore never writes to App Store Connect');
      assert.ok(answer.skipped.some((note) => /Screenshots/.test(note)));
      assert.ok(answer.skipped.some((note) => /Description was not recorded/.test(note)));
      if (mode === 'staged') {
        assert.equal(answer.change.status, 'pending');
        // Applying it keeps the listing as it stood just before, as the "before" version.
        const applied = await h.change('apply_change', { id: answer.change.id });
        assert.equal(applied.status, 'applied');
        const [latest] = (await ok(h, 'list_listing_versions', { app_id: OWN, locale: 'en-US' })).versions;
        assert.deepEqual([latest.phase, latest.source, latest.label], ['before', 'apply', 'Saved before an applied change']);
        assert.equal(latest.fields.subtitle, 'Steps, runs and heart rate', 'the live texts before the write');
        assert.equal(answer.change.locale, 'en-US');
        assert.deepEqual(answer.change.rows.map((r) => [r.field, r.after]), [['subtitle', 'Old subtitle'], ['keywords', 'old,words']],
          'only fields that differ from the live listing are staged');
        assert.equal(typeof answer.change.app_id, 'string');
        assert.deepEqual(answer.change.warnings, [], 'no note for each field that already reads this way');
      } else {
        assert.equal(answer.version_id, saved.id);
        assert.equal(answer.locale, 'en-US');
        assert.deepEqual(answer.fields, saved.fields);
        assert.match(answer.text, /Subtitle:\nOld subtitle/);
        assert.ok(answer.reason.length > 0);
      }
    });
  }
  await t.test('a version that matches the listing throughout', async (t) => {
    const h = await changesHarness(t);
    h.asc.setFields(OWN, { keywords: 'fitness,tracker,steps,heart rate,running' }, { target: 'editable' });
    await ok(h, 'get_my_listing', { app_id: OWN });
    const [saved] = (await ok(h, 'list_listing_versions', { app_id: OWN, locale: 'en-US' })).versions;
    const error = await h.failure('restore_listing_version', { id: saved.id });
    assert.equal(error.code, 'VALIDATION_FAILED');
    assert.match(error.message, /nothing to restore/);
  });
});

test('impact: equal periods without the change day, over stored reports', async (t) => {
  const h = await changesHarness(t);
  h.advance(40 * 86_400_000); // 2026-04-11: every period below has passed
  const appId = Number(OWN);
  const eventDay = '2026-03-10';
  await h.ctx.write(({ listings }) => {
    listings.record(appId, 'en-US', { name: 'A' }, { now: '2026-03-01T08:00:00.000Z' });
    listings.record(appId, 'en-US', { name: 'B' }, { now: `${eventDay}T08:00:00.000Z` });
    listings.record(appId, 'de-DE', { name: 'C' }, { now: '2026-03-01T08:00:00.000Z' });
    listings.record(appId, 'de-DE', { name: 'D' }, { now: '2026-03-12T08:00:00.000Z' });
  });
  const versions = (await ok(h, 'list_listing_versions', { app_id: OWN })).versions;
  const changed = versions.find((v) => v.locale === 'en-US' && v.changed_fields.length > 0);
  // 7 days before (03-03..03-09) at 100 views / 10 downloads, 7 after (03-11..03-17) at 100 / 15;
  // the change day itself is far off and must not count.
  const rows = reportDays(appId, 'US', '2026-03-03', 15, (i, day) => (day === eventDay
    ? { impressions: 99999, page_views: 99999, downloads: 99999 }
    : { impressions: 1000, page_views: 100, downloads: day < eventDay ? 10 : 15 }));
  await seedPageReports(h.ctx.config.databasePath, rows);
  // US only: another territory's reports are not mixed in.
  await seedPageReports(h.ctx.config.databasePath, reportDays(appId, 'DE', '2026-03-03', 15, () => ({ impressions: 5, page_views: 5, downloads: 5 })));

  const impact = (args) => ok(h, 'get_listing_impact', { app_id: OWN, storefront: 'us', period_days: 7, ...args });
  const ready = await impact({ version_id: changed.id });
  assert.equal(ready.status, 'ready');
  assert.deepEqual([ready.before.start, ready.before.end, ready.after.start, ready.after.end], ['2026-03-03', '2026-03-09', '2026-03-11', '2026-03-17']);
  assert.deepEqual([ready.before.total_downloads, ready.after.total_downloads, ready.before.product_page_views, ready.after.impressions], [70, 105, 700, 7000]);
  assert.deepEqual([ready.before.download_to_page_view_ratio_pct, ready.after.download_to_page_view_ratio_pct], [10, 15]);
  assert.equal(ready.differences.total_downloads.absolute, 35);
  assert.equal(ready.differences.download_to_page_view_ratio_pct.absolute, 5);
  assert.deepEqual([ready.event_date, ready.locale, ready.storefront_country, ready.app_id], [eventDay, 'en-US', 'US', OWN]);
  assert.equal(ready.change.id, changed.id);
  assert.deepEqual(ready.overlap_changes, [{ date: '2026-03-12', locale: 'de-DE' }], 'the German change falls inside the after period');
  assert.deepEqual([ready.before.sample_sufficient, ready.after.provisional, ready.history_missing], [true, false, false]);

  const cases = [
    ['14 days reach past the stored reports: partial', { version_id: changed.id, period_days: 14 }, 'partial', (r) => {
      assert.equal(r.before.days_with_both_reports, 7);
      assert.equal(r.before.requested_days, 14);
      assert.equal(r.before.missing_download_dates[0], '2026-02-24');
    }],
    ['a date with no recorded version in that locale', { date: '2026-03-10', locale: 'fr-FR' }, 'ready', (r) => {
      assert.equal(r.change, null);
      assert.equal(r.history_missing, true);
      assert.equal(r.overlap_changes.length, 2, 'both recorded changes overlap a change that is not one of them');
    }],
    ['a date with its version recorded', { date: eventDay, locale: 'en-US' }, 'ready', (r) => {
      assert.equal(r.history_missing, false);
      assert.deepEqual(r.overlap_changes, [{ date: '2026-03-12', locale: 'de-DE' }]);
    }],
    ['no reports at all', { date: '2025-06-01', locale: 'en-US' }, 'no_data', (r) => {
      assert.equal(r.before.total_downloads, null);
      assert.equal(r.differences.total_downloads.absolute, null);
      assert.equal(r.before.sample_sufficient, false);
    }],
  ];
  for (const [name, args, status, check] of cases) {
    const answer = await impact(args);
    assert.equal(answer.status, status, name);
    check(answer);
  }

  for (const [args, code] of [
    [{ date: '2026-3-10', locale: 'en-US' }, 'VALIDATION_FAILED'],
    [{ date: '2026-03-10' }, 'VALIDATION_FAILED'],
    [{}, 'VALIDATION_FAILED'],
    [{ version_id: 987654 }, 'RESOURCE_NOT_FOUND'],
  ]) {
    assert.equal((await h.failure('get_listing_impact', { app_id: OWN, storefront: 'US', ...args })).code, code, JSON.stringify(args));
  }
});

test('a sync saves the own app\'s listing as a version whenever it changed', async (t) => {
  const h = await changesHarness(t);
  const sync = () => ok(h, 'watch_sync', { own_app_ids: [Number(OWN)], own_country: 'US' });
  assert.equal((await ok(h, 'list_listing_versions', { app_id: OWN })).versions.length, 0);
  const first = await sync();
  assert.ok(first.listings.recorded >= 1, JSON.stringify(first.listings));
  h.advance(60_000);
  assert.equal((await sync()).listings.recorded, 0, 'an unchanged listing adds no version');
  h.asc.setFields(OWN, { subtitle: 'Steps and sleep' });
  h.advance(60_000);
  await sync();
  const english = (await ok(h, 'list_listing_versions', { app_id: OWN })).versions.filter((v) => v.locale === 'en-US');
  assert.deepEqual(english.map((v) => v.changed_fields), [['subtitle'], []], 'newest first');
  assert.equal(english[0].fields.subtitle, 'Steps and sleep');
});
