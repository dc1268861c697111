// The listing check: drafts checked on their own or against the listing last
// read, the live listing from App Store Connect, and the public page with the
// keyword field the user saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changesHarness, OWN } from './helpers/changes-harness.js';

const rules = (result) => result.findings.map((f) => f.rule);

test('lint_draft: findings for the fields of the draft, the score is 100 less their points', async (t) => {
  const h = await changesHarness(t, { env: { ASO_ASC_PRIVATE_KEY: '' } });
  const cases = [
    ['spaces and a repeat in the keyword field', { keywords: 'fitness, tracker,fitness' }, ['keywords_spaces', 'keywords_duplicates', 'keywords_unused']],
    ['keywords over 100 bytes in 51 characters', { keywords: 'ü'.repeat(51) }, ['keywords_too_long']],
    ['prices and rankings in the name', { title: 'Best Free Fitness App' }, ['title_price_terms']],
    ['"name" is the title; the subtitle repeats it', { name: 'Pulse', subtitle: 'Pulse heart tracker' }, ['subtitle_repeats_title', 'title_unused']],
    ['keywords already in the name', { title: 'Pulse Step Counter & Pedometer', keywords: 'step counter,walking,calories,heart rate,sleep,run tracker,distance,goals,workout,hike,swim' }, ['keywords_in_title']],
    ['promotional text over 170', { promotional_text: 'x'.repeat(171) }, ['promo_too_long']],
    ['an empty description', { description: '' }, ['description_missing']],
    ['an empty draft', {}, []],
  ];
  for (const [label, fields, expected] of cases) {
    const { isError, value } = await h.call('lint_draft', { locale: 'en-US', fields });
    assert.equal(isError, false, `${label}: ${JSON.stringify(value)}`);
    assert.deepEqual(rules(value), expected, label);
    assert.equal(value.score, 100 - value.findings.reduce((sum, f) => sum + f.impact, 0), label);
    assert.ok(value.findings.every((f) => ['error', 'warning', 'tip'].includes(f.level) && typeof f.message === 'string' && Number.isInteger(f.impact)), label);
  }
  const { value } = await h.call('lint_draft', { locale: 'en-US', fields: { keywords: 'fitness, tracker,fitness' } });
  const fixes = Object.fromEntries(value.findings.map((f) => [f.rule, f.fixed_value]));
  assert.deepEqual(fixes, { keywords_spaces: 'fitness,tracker,fitness', keywords_duplicates: 'fitness,tracker', keywords_unused: undefined });
  assert.deepEqual([value.locale, value.keyword_field_source, value.score_note], ['en-US', 'user', 'Heuristic score, not an Apple metric.']);
  assert.deepEqual(value.skipped, [{ rule: 'draft_fields', reason: 'Fields outside this draft are not checked.' }]);
  const long = (await h.call('lint_draft', { fields: { keywords: 'ü'.repeat(51) } })).value.findings[0];
  assert.deepEqual([long.level, long.source, long.message, long.fixed_value], ['error', 'Apple rule', 'Keyword field is 102 bytes; App Store Connect allows 100.', undefined]);
});

test('lint_draft reports the app name under the key the draft used for it', async (t) => {
  const h = await changesHarness(t, { env: { ASO_ASC_PRIVATE_KEY: '' } });
  for (const key of ['name', 'title']) {
    const { value } = await h.call('lint_draft', { locale: 'en-US', fields: { [key]: 'Best Free Fitness App', keywords: 'fitness, tracker' } });
    const fieldOf = Object.fromEntries(value.findings.map((f) => [f.rule, f.field]));
    assert.deepEqual([fieldOf.title_price_terms, fieldOf.keywords_spaces], [key, 'keywords'], key);
  }
});

test('lint_draft with an app id reads the fields it lacks from the listing last read', async (t) => {
  const h = await changesHarness(t);
  await h.call('get_my_listing', { app_id: OWN });
  const fields = { keywords: 'steps,pedometer,walking,calories,sleep,run tracker,distance,goals,workout,hiking,stairs,yoga' };
  const alone = await h.call('lint_draft', { locale: 'en-US', fields });
  const withListing = await h.call('lint_draft', { locale: 'en-US', fields, app_id: OWN });
  assert.deepEqual(rules(alone.value), []);
  assert.deepEqual(rules(withListing.value), ['keywords_in_title'], 'the subtitle already says "steps"');
  assert.deepEqual(withListing.value.findings[0].evidence, ['steps']);
});

test('lint_listing checks the live listing from App Store Connect in the locale asked', async (t) => {
  const h = await changesHarness(t);
  const { isError, value } = await h.call('lint_listing', { app_id: OWN, locale: 'en-US' });
  assert.equal(isError, false, JSON.stringify(value));
  assert.deepEqual([value.locale, value.app.name, value.keyword_field_source], ['en-US', 'Pulse Fitness Tracker', 'app_store_connect']);
  assert.deepEqual(rules(value), ['keywords_in_title', 'description_short', 'keywords_unused']);
  assert.deepEqual(value.findings[0].evidence, ['fitness', 'tracker', 'steps', 'heart rate']);
  assert.equal(value.findings[0].fixed_value, 'running');
  const german = (await h.call('lint_listing', { app_id: OWN, locale: 'de-DE' })).value;
  assert.equal(german.locale, 'de-DE');
  assert.ok(rules(german).includes('promo_empty'), 'the German listing has no promotional text');
  assert.equal((await h.call('lint_listing', { app_id: OWN, locale: 'ja' })).value.locale, 'en-US', 'a locale the listing lacks falls back to the primary one');
});

test('lint_listing without App Store Connect: the public page, and the keyword field once it is saved', async (t) => {
  const h = await changesHarness(t, { env: { ASO_ASC_PRIVATE_KEY: '' } });
  const before = (await h.call('lint_listing', { app_id: OWN, locale: 'en-US' })).value;
  assert.equal(before.keyword_field_source, 'private');
  assert.ok(before.skipped.some((s) => s.rule === 'keywords_unused' && /Keyword field not checked/.test(s.reason)));
  assert.ok(!rules(before).some((rule) => rule.startsWith('keywords_')));
  assert.ok(rules(before).includes('description_short'), 'the public description is checked');

  assert.equal((await h.call('set_keyword_field', { app_id: OWN, value: 'pulse, fitness' })).isError, false);
  const saved = (await h.call('lint_listing', { app_id: OWN, locale: 'en-US' })).value;
  assert.equal(saved.keyword_field_source, 'user');
  assert.deepEqual(rules(saved).filter((rule) => rule.startsWith('keywords_')), ['keywords_spaces', 'keywords_in_title', 'keywords_unused']);

  await h.call('set_keyword_field', { app_id: OWN, value: '' });
  assert.equal((await h.call('lint_listing', { app_id: OWN, locale: 'en-US' })).value.keyword_field_source, 'private', 'an empty text forgets the field');
  const unknown = await h.call('lint_listing', { app_id: '999999999', locale: 'en-US' });
  assert.equal(unknown.value.error?.code, 'APP_NOT_FOUND');
});
