// Every tool that takes app ids takes them as integers as well as decimal text, and both name
// the same app: the app writes some requests one way and some the other.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine } from './helpers/engine.js';

const OWN = 100000001;
const RIVAL = 200000002;

// Answers that carry the moment they were made differ by it alone.
function timeless(value) {
  if (Array.isArray(value)) return value.map(timeless);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.entries(value).filter(([k]) => !/(^|_)(at|ts|time|generated|checked_at|updated)$/.test(k)).map(([k, v]) => [k, timeless(v)]));
}

test('an app id given as an integer means what its decimal text means', async (t) => {
  const { engine } = await startEngine(t);
  const ok = async (tool, args) => {
    const result = await engine.call(tool, args);
    assert.equal(result.isError, false, `${tool} ${JSON.stringify(args)}: ${result.text}`);
    return result.value;
  };
  const text = (id) => String(id);
  await ok('watch_add', { kind: 'app', app_id: text(RIVAL), country: 'US' });

  // Reads answer the same for either form.
  for (const [tool, args] of [
    ['discover_competitor_keywords', (id) => ({ app_id: id(OWN), competitor_ids: [id(RIVAL)], country: 'US', limit: 25 })],
    ['list_competitor_changes', (id) => ({ app: id(RIVAL), country: 'US', limit: 500 })],
    ['get_product_profile', (id) => ({ app_id: id(OWN), country: 'US', refresh: false })],
    ['get_country_chart_map', (id) => ({ app_id: id(OWN), competitor_ids: [id(RIVAL)], chart: 'top_free', genre: 'overall' })],
  ]) {
    const asText = await ok(tool, args(text));
    const asInteger = await ok(tool, args(Number));
    assert.deepEqual(timeless(asInteger), timeless(asText), tool);
  }

  // Writes with one form are read back with the other.
  const added = await ok('watch_add', { kind: 'keyword', keyword: 'Step Counter', app_id: OWN, country: 'US' });
  assert.equal(added.added, true);
  const again = await ok('watch_add', { kind: 'keyword', keyword: 'step counter', app_id: text(OWN), country: 'US' });
  assert.deepEqual([again.added, again.reason], [false, 'already watched'], 'the same app and keyword');
  const listed = await ok('watch_add', { kind: 'keyword', keywords: ['step counter', 'pulse'], app_id: OWN, country: 'US' });
  assert.deepEqual(listed.keywords.map((k) => k.added), [false, true]);
  const list = await ok('watch_list', {});
  assert.deepEqual(list.keywords.map((k) => [k.app_id, k.keyword]), [[OWN, 'Step Counter'], [OWN, 'pulse']]);

  await ok('update_product_profile', { app_id: OWN, country: 'US', summary: 'Counts steps', search_terms: ['steps'], not_competitors: [], owner_notes: '' });
  const profile = await ok('get_product_profile', { app_id: text(OWN), country: 'US', refresh: false });
  assert.equal(profile.summary ?? profile.profile?.summary, 'Counts steps');

  await ok('new_competitor_action', { app_id: 300000003, country: 'US', action: 'watch' });
  const watched = await ok('watch_list', {});
  assert.ok(watched.apps.some((a) => a.app_id === 300000003), 'watched under the same id');
});
