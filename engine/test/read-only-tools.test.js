// A tool marked read-only tells an outside AI client it may run it without asking:
// each one is run here on a copy of a database with the user's records in it,
// with the store's recorded answers, App Store Connect's stand-in and an AI, and
// no user record may change. Notes of what the store answered may.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { startEngine, tempHome } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { fakeAgent } from './helpers/fake-agent.js';
import { builtinWorkflows } from '../src/workflows/definitions.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const OWN = '100000001';
const RIVAL = '200000002';

// The user's own records: what they track, wrote, proposed, scheduled and imported.
const USER_TABLES = [
  'watch_keywords', 'watch_apps', 'listing_versions', 'product_profiles', 'engine_settings', 'rival_candidates',
  'staged_changes', 'staged_change_log', 'private_keyword_fields', 'change_write_claims', 'change_batches', 'change_batch_children',
  'workflows', 'workflow_runs', 'workflow_notifications', 'localization_drafts', 'localization_glossaries',
  'conversion_facts', 'conversion_report_days', 'conversion_instances', 'conversion_sync', 'product_page_reports',
];
// What the store and the checks answered, kept to answer again or to compare with later.
const NOTE_TABLES = [
  'known_apps', 'app_snapshots', 'keyword_hints', 'keyword_volumes', 'keyword_estimates', 'rank_points', 'sync_events',
  'rival_snapshots', 'rival_values', 'rival_changes', 'rival_sightings', 'chart_points',
];

// Values for the arguments a tool requires, by name, else from the schema.
const BY_NAME = {
  app_id: OWN, app: OWN, own_app_id: OWN, target_app_id: OWN, app_ids: [OWN, RIVAL], apps: [OWN, RIVAL],
  competitor_ids: [RIVAL], country: 'US', countries: ['US'], storefront: 'US', start: '2026-01-01', end: '2026-01-31',
  workflow_id: 'task_0a1b2c3d', keyword: 'fitness tracker', keywords: ['fitness tracker', 'step counter'],
  term: 'fitness', seed: 'fitness', seeds: ['fitness'], locale: 'en-US', locales: ['en-US', 'de-DE'],
  text: 'Counts steps and tracks workouts.', fields: { subtitle: 'Steps and workouts' },
};

function sample(schema, name) {
  if (name !== undefined && Object.hasOwn(BY_NAME, name)) return BY_NAME[name];
  if (schema.enum) return schema.enum[0];
  const type = [schema.type ?? 'string'].flat().find((t) => t !== 'null');
  if (type === 'integer' || type === 'number') return schema.minimum ?? 1;
  if (type === 'boolean') return false;
  if (type === 'array') return Array.from({ length: schema.minItems ?? 1 }, () => sample(schema.items ?? {}));
  if (type === 'object') return Object.fromEntries((schema.required ?? []).map((key) => [key, sample(schema.properties?.[key] ?? {}, key)]));
  return 'x';
}

// Two calls a tool: its required arguments alone, then with every switch it has turned on.
function callsOf(tool) {
  const schema = tool.inputSchema;
  // Of an either-or, the first.
  const names = [...(schema.required ?? []), ...(schema.anyOf?.[0]?.required ?? [])];
  const required = Object.fromEntries(names.map((key) => [key, sample(schema.properties[key], key)]));
  const switches = Object.entries(schema.properties ?? {}).filter(([, sub]) => [sub.type].flat().includes('boolean')).map(([key]) => [key, true]);
  return switches.length > 0 ? [required, { ...required, ...Object.fromEntries(switches) }] : [required];
}

function dump(file) {
  const db = new Database(file, { readonly: true });
  try {
    const tables = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'").pluck().all();
    const rows = Object.fromEntries(USER_TABLES.filter((t) => tables.includes(t)).map((t) => [t, db.prepare(`SELECT * FROM ${t} ORDER BY 1, 2`).all()]));
    return { tables, rows };
  } finally {
    db.close();
  }
}

test('no tool marked read-only changes a user record', async (t) => {
  const asc = await fakeConnect(t, publicKey);
  const agent = fakeAgent(t);
  agent.answer({ summary: 'Counts steps.', core_mechanic: 'Step counting', search_terms: ['step counter', 'pedometer'] });
  const env = {
    ...agent.env,
    ASO_ASC_BASE_URL: asc.url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123',
    ASO_ASC_PRIVATE_KEY: privateKey.export({ type: 'pkcs8', format: 'pem' }), ASO_STORE_BACKOFF_MS: '1',
    ASO_APPROVAL_CAPABILITY: 'X'.repeat(72),
  };

  // The user's records, written the way the app writes them.
  const home = tempHome(t);
  const first = await startEngine(t, { home, env });
  const writes = [
    ['watch_add', { kind: 'keyword', keyword: 'fitness tracker', app_id: OWN }],
    ['watch_add', { kind: 'app', app_id: RIVAL }],
    ['update_product_profile', { app_id: OWN, summary: 'Mine, as I wrote it', owner_notes: 'Not a sleep app', not_competitors: ['Sleepy'] }],
    ['import_listing_versions', { app_id: OWN }],
    ['propose_listing_change', { app_id: OWN, fields: { promotional_text: 'New: heart rate zones' } }],
    ['set_localization_glossary', { app_id: OWN, glossary: { do_not_translate: ['Pulse'] } }],
    ['schedule_workflow', { workflow_id: 'task_0a1b2c3d', name: 'My report', definition: structuredClone(builtinWorkflows(OWN)[0].definition), enabled: true }],
  ];
  for (const [name, args] of writes) {
    const { isError, text } = await first.engine.call(name, args);
    assert.equal(isError, false, `${name}: ${text}`);
  }
  await first.engine.stop();
  // Someone edited the listing in App Store Connect since: a reading now finds it changed.
  asc.setFields(OWN, { promotionalText: 'Edited in App Store Connect' });

  const copy = tempHome(t);
  fs.cpSync(home, copy, { recursive: true });
  const before = dump(path.join(copy, 'aso.db'));
  const unclassified = before.tables.filter((table) => !USER_TABLES.includes(table) && !NOTE_TABLES.includes(table) && table !== 'schema_migrations');
  assert.deepEqual(unclassified, [], 'every table is either a user record or a note of what the store answered');
  assert.ok(before.rows.listing_versions.length > 0 && before.rows.staged_changes.length > 0 && before.rows.workflows.length > 0, 'the copy holds user records');

  const { engine } = await startEngine(t, { home: copy, env });
  const { tools } = await engine.request('tools/list', {});
  const readOnly = tools.filter((tool) => tool.annotations.readOnlyHint);
  const ran = [];
  for (const tool of readOnly) {
    for (const args of callsOf(tool)) {
      const { isError } = await engine.call(tool.name, args);
      if (!isError) ran.push(tool.name);

    }
  }
  await engine.stop();

  // Most of them did their work; a read that failed on its arguments proves nothing.
  assert.ok(new Set(ran).size >= readOnly.length * 0.7, `only ${new Set(ran).size} of ${readOnly.length} read-only tools ran: ${readOnly.map((tool) => tool.name).filter((n) => !ran.includes(n)).join(', ')}`);
  const after = dump(path.join(copy, 'aso.db'));
  for (const table of USER_TABLES) assert.deepEqual(after.rows[table], before.rows[table], `${table} changed`);
});
