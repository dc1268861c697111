// The MCP server as the app sees it over pipes: handshake, tool list, the error
// envelope, the response limit, concurrency and the end of a session.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { ListToolsResultSchema } from '@modelcontextprotocol/sdk/types.js';
import { EngineProcess, ENGINE_ROOT, NODE, decodeResult, engineEnv, startEngine, tempHome } from './helpers/engine.js';
import { APPROVAL_TOOLS } from '../src/protocol/gate.js';

const TOOLS = [
  'get_app_details', 'compare_apps', 'verify_app_ownership', 'get_data_capabilities', 'get_app_reviews', 'get_my_reviews', 'analyze_reviews_ai',
  'watch_add', 'watch_remove', 'watch_list', 'track_keyword', 'get_keyword_history',
  'watch_sync', 'cancel_batch', 'get_my_listing', 'list_listing_versions', 'get_keyword_suggestions', 'analyze_keywords_bulk', 'analyze_keyword', 'discover_competitor_keywords', 'workflow_notifications',
  'list_workflows', 'get_workflow_run', 'schedule_workflow', 'update_workflow', 'run_workflow', 'cancel_workflow_run', 'delete_workflow',
  'search_apps', 'get_similar_apps', 'compare_keyword_overlap', 'get_product_profile', 'update_product_profile',
  'watch_signals', 'list_competitor_changes', 'list_new_competitors', 'new_competitor_action', 'new_competitor_settings',
  'propose_listing_change', 'propose_review_reply', 'list_changes', 'apply_change', 'retry_change', 'refresh_change', 'undo_change', 'recover_change', 'discard_change',
  'lint_listing', 'lint_draft', 'set_keyword_field', 'suggest_metadata',
  'get_top_apps', 'get_developer_apps', 'get_regional_pricing', 'get_country_chart_map', 'discover_niches', 'find_opportunities',
  'import_listing_versions', 'name_listing_version', 'diff_listing_versions', 'restore_listing_version', 'get_listing_impact',
  'analyze_metadata', 'get_release_status', 'create_app_version', 'submit_for_review',
  'show_app_controls',
  'list_localizations', 'get_localization_drafts', 'localize_metadata', 'update_localization_draft', 'stage_localizations', 'set_localization_glossary',
  'propose_bulk_listing_change', 'list_change_batches', 'get_change_batch',
  'apply_change_batch', 'retry_change_batch', 'undo_change_batch', 'discard_change_batch',
  'get_conversion_analytics', 'enable_conversion_reports', 'sync_conversion_analytics', 'get_paywall_analytics', 'get_paywall_breakdown',
];

test('handshake and tool list', async (t) => {
  const { engine } = await startEngine(t);
  assert.equal(engine.initializeReply.protocolVersion, '2025-06-18');
  assert.ok(engine.initializeReply.capabilities.tools);

  const { tools } = await engine.request('tools/list', {});
  assert.deepEqual(tools.map((tool) => tool.name).sort(), [...TOOLS].sort());
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, 'object', tool.name);
    assert.equal(typeof tool.description, 'string', tool.name);
  }
  // Ids are the client's own: after a restart they keep counting, so any id is answered as sent.
  const reply = await engine.requestRaw('tools/list', {}, 41);
  assert.equal(reply.id, 41);
});

test('every tool shows the AI client a title, its hints and what each argument is', async (t) => {
  const { engine } = await startEngine(t);
  const listed = await engine.request('tools/list', {});
  assert.equal(ListToolsResultSchema.safeParse(listed).success, true, 'the tool list fits the protocol library\'s schema');
  // Members of objects inside lists and maps are arguments too.
  const undescribed = (schema, where) => [
    ...Object.entries(schema.properties ?? {}).flatMap(([name, sub]) => [
      ...(typeof sub.description === 'string' && sub.description.trim() !== '' ? [] : [`${where}.${name} has no description`]),
      ...undescribed(sub, `${where}.${name}`),
    ]),
    ...(schema.items ? undescribed(schema.items, `${where}[]`) : []),
    ...(typeof schema.additionalProperties === 'object' ? undescribed(schema.additionalProperties, `${where}{}`) : []),
  ];
  const faults = [];
  for (const tool of listed.tools) {
    const { annotations } = tool;
    if (typeof tool.title !== 'string' || tool.title.trim() === '') faults.push(`${tool.name} has no title`);
    if (annotations?.title !== tool.title) faults.push(`${tool.name}: the annotations carry another title`);
    for (const hint of ['readOnlyHint', 'destructiveHint', 'idempotentHint', 'openWorldHint']) {
      if (typeof annotations?.[hint] !== 'boolean') faults.push(`${tool.name} has no ${hint}`);
    }
    if (annotations?.readOnlyHint && annotations.destructiveHint) faults.push(`${tool.name} is read-only yet destructive`);
    faults.push(...undescribed(tool.inputSchema, tool.name));
    if (APPROVAL_TOOLS.has(tool.name)) {
      if (!/Only the user can run it, from the Orvane app/.test(tool.description)) faults.push(`${tool.name} does not say only the user can run it`);
      if (annotations?.readOnlyHint) faults.push(`${tool.name} needs approval yet is read-only`);
    }
  }
  assert.deepEqual(faults, []);

  // Saving what App Store Connect holds into the local database is a write, and so
  // are a listing reading kept as a version and a profile the AI writes anew.
  const byName = new Map(listed.tools.map((tool) => [tool.name, tool]));
  for (const name of ['import_listing_versions', 'sync_conversion_analytics', 'get_my_listing', 'get_product_profile']) {
    assert.equal(byName.get(name).annotations.readOnlyHint, false, name);
  }
  // An either-or of arguments is in the schema, where a client reads it.
  assert.deepEqual(byName.get('get_developer_apps').inputSchema.anyOf, [{ required: ['app'] }, { required: ['developer_id'] }]);
  assert.deepEqual(byName.get('get_workflow_run').inputSchema.anyOf, [{ required: ['workflow_id'] }, { required: ['run_id'] }]);
});

test('bad input gets a tool error with a plain sentence and an operation id', async (t) => {
  const { engine } = await startEngine(t);
  const cases = [
    ['unknown tool', 'no_such_tool', {}, 'UNKNOWN_TOOL', /no tool named "no_such_tool"/],
    ['missing member', 'get_app_details', {}, 'VALIDATION_FAILED', /"app" is missing/],
    ['wrong type', 'get_keyword_history', { keyword: 'x', app_id: '1', limit: 'ten' }, 'VALIDATION_FAILED', /"limit" must be a whole number/],
    ['list of wrong things', 'compare_apps', { apps: [true, '2'] }, 'VALIDATION_FAILED', /"apps\[0\]" must be text or a whole number/],
    ['too many apps', 'compare_apps', { apps: Array.from({ length: 11 }, (_, i) => String(i + 1)) }, 'VALIDATION_FAILED', /at most 10/],
    ['not an app id', 'get_app_details', { app: '12ab' }, 'VALIDATION_FAILED', /app id/],
    ['negative app id', 'watch_add', { kind: 'app', app_id: -5 }, 'VALIDATION_FAILED', /app id/],
    ['bad storefront', 'watch_add', { kind: 'app', app_id: '5', country: 'USA' }, 'VALIDATION_FAILED', /two-letter storefront/],
    ['bad kind', 'watch_add', { kind: 'chart', app_id: '5' }, 'VALIDATION_FAILED', /one of "keyword", "app"/],
    ['empty keyword', 'watch_add', { kind: 'keyword', keyword: '   ', app_id: '5' }, 'VALIDATION_FAILED', /keyword is empty. Type a keyword to track/],
    ['blank keyword to check', 'track_keyword', { keyword: '\u3000\t', app_id: '5' }, 'VALIDATION_FAILED', /keyword is empty. Type a keyword to check/],
    ['null for a required member', 'track_keyword', { keyword: null, app_id: '5' }, 'VALIDATION_FAILED', /"keyword" is missing/],
    ['unknown app', 'get_app_details', { app: '999999999', country: 'US' }, 'APP_NOT_FOUND', /App 999999999 was not found in the US storefront/],
    ['a lone surrogate', 'propose_review_reply', { app_id: '1', review_id: 'r\ud800', reply: 'Thank you!' }, 'VALIDATION_FAILED', /^The argument "review_id" holds a broken character/],
    ['a lone surrogate inside a map', 'propose_listing_change', { app_id: '1', fields: { subtitle: 'Sleep \udc00' } }, 'VALIDATION_FAILED', /^The argument "fields\.subtitle" holds a broken character/],
    ['a lone surrogate in a list', 'compare_apps', { apps: ['1', '\udbff'] }, 'VALIDATION_FAILED', /^The argument "apps\[1\]" holds a broken character/],
    ['neither of two', 'get_developer_apps', { app: null }, 'VALIDATION_FAILED', /^Give "app" or "developer_id"\./],
    ['neither run nor task', 'get_workflow_run', {}, 'VALIDATION_FAILED', /^Give "workflow_id" or "run_id"\./],
  ];
  for (const [label, name, args, code, pattern] of cases) {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, true, label);
    assert.equal(value.error.code, code, label);
    assert.match(value.error.message, pattern, label);
    assert.equal(typeof value.error.hint, 'string', label);
    assert.match(value.operation_id, /^[A-Za-z0-9_.-]{1,160}$/, label);
  }
  // Nothing was written by the refused watch_add calls.
  const { value } = await engine.call('watch_list');
  assert.deepEqual(value, { keywords: [], apps: [] });
});

// Built as text: the arguments are deeper than JSON.stringify itself can go.
test('arguments nested thousands of levels deep are refused by name', async (t) => {
  const { engine } = await startEngine(t);
  const nested = (levels, open = '{"a":', inner = '{}', close = '}') => `${open.repeat(levels)}${inner}${close.repeat(levels)}`;
  const callRaw = async (name, argsText) => {
    const id = engine.nextId();
    engine.child.stdin.write(`{"jsonrpc":"2.0","id":${id},"method":"tools/call","params":{"name":"${name}","arguments":${argsText}}}\n`);
    return decodeResult((await engine.waitForNotification((m) => m.id === id)).result);
  };
  const cases = [
    ['lint_draft', `{"locale":"en-US","fields":${nested(10_000)}}`, 'fields'],
    ['set_localization_glossary', `{"app_id":"5","glossary":${nested(10_000)}}`, 'glossary'],
    ['watch_list', `{"extra":${nested(10_000, '[', '"\\ud800"', ']')}}`, 'extra'],
    ['watch_list', `{"extra":${nested(63)}}`, 'extra'],
  ];
  for (const [name, argsText, argument] of cases) {
    const { isError, value } = await callRaw(name, argsText);
    assert.equal(isError, true, name);
    assert.equal(value.error.code, 'VALIDATION_FAILED', name);
    assert.equal(value.error.message, `The argument "${argument}" is nested more than 64 levels deep. Send it with fewer levels.`);
  }
  const shallowEnough = await callRaw('watch_list', `{"extra":${nested(62)}}`);
  assert.deepEqual(shallowEnough.value, { keywords: [], apps: [] });
  const broken = await callRaw('watch_list', `{"extra":${nested(20, '{"a":[1,', '"\\udc00"', ']}')}}`);
  assert.match(broken.value.error.message, /^The argument "extra(\.a\[1\]){20}" holds a broken character/);
});

test('oversized texts and lists are refused before they reach the database', async (t) => {
  const { engine, home } = await startEngine(t);
  await engine.call('watch_list'); // the database exists from here on
  const size = () => ['aso.db', 'aso.db-wal'].reduce((n, f) => n + (fs.existsSync(path.join(home, f)) ? fs.statSync(path.join(home, f)).size : 0), 0);
  const before = size();
  const mb = 'k'.repeat(1024 * 1024);
  const app = '100000001';
  const cases = [
    ['watch_add', { kind: 'keyword', keyword: mb, app_id: app }, /^A keyword can be at most 100 characters\.$/],
    ['watch_remove', { kind: 'keyword', keyword: mb, app_id: app }, /^A keyword can be at most 100 characters\.$/],
    ['track_keyword', { keyword: mb, app_id: app }, /^A keyword can be at most 100 characters\.$/],
    ['get_keyword_history', { keyword: mb, app_id: app }, /^A keyword can be at most 100 characters\.$/],
    ['watch_add', { kind: 'app', app_id: `1${'0'.repeat(1024 * 1024)}` }, /"app_id" must be an App Store app id/],
    ['watch_add', { kind: 'app', app_id: app, country: mb }, /"country" must be a two-letter storefront code/],
    ['watch_sync', { own_app_ids: [], batch_id: mb }, /"batch_id" must be at most 200 characters long/],
    ['cancel_batch', { batch_id: mb }, /"batch_id" must be at most 200 characters long/],
    ['watch_sync', { own_app_ids: Array.from({ length: 1001 }, (_, i) => i + 1) }, /"own_app_ids" may hold at most 1000 items/],
    ['workflow_notifications', { delivered_ids: Array(1001).fill('wfn_1') }, /"delivered_ids" may hold at most 1000 items/],
    ['workflow_notifications', { delivered_ids: ['wfn_1', mb] }, /"delivered_ids\[1\]" must be at most 200 characters long/],
  ];
  for (const [name, args, pattern] of cases) {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, true, name);
    assert.equal(value.error.code, 'VALIDATION_FAILED', name);
    assert.match(value.error.message, pattern, name);
  }
  const ok = await engine.call('watch_add', { kind: 'keyword', keyword: 'k'.repeat(100), app_id: app });
  assert.equal(ok.value.added, true, 'a keyword of exactly the limit is taken');
  await engine.call('watch_remove', { kind: 'keyword', keyword: 'k'.repeat(100), app_id: app });
  assert.ok(size() - before < 64 * 1024, `the database grew by ${size() - before} bytes`);
});

test('every text and list a tool takes has a limit', async (t) => {
  const { engine } = await startEngine(t);
  const { tools } = await engine.request('tools/list', {});
  const unbounded = [];
  const visit = (schema, where) => {
    const types = [schema.type ?? []].flat();
    if (types.includes('string') && schema.maxLength === undefined && !schema.enum) unbounded.push(where);
    if (types.includes('array') && schema.maxItems === undefined) unbounded.push(where);
    if (schema.items) visit(schema.items, `${where}[]`);
    for (const [name, sub] of Object.entries(schema.properties ?? {})) visit(sub, `${where}.${name}`);
  };
  for (const tool of tools) visit(tool.inputSchema, tool.name);
  assert.deepEqual(unbounded, []);
});

test('results over ASO_MAX_RESPONSE_CHARS are cut to valid JSON marked truncated', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_MAX_RESPONSE_CHARS: '1500' } });
  for (let i = 0; i < 40; i += 1) {
    await engine.call('watch_add', { kind: 'keyword', keyword: `keyword number ${i}`, app_id: '100000001', country: 'US' });
  }
  const { isError, text, value } = await engine.call('watch_list');
  assert.equal(isError, false);
  assert.ok(text.length <= 1500, `length ${text.length}`);
  assert.deepEqual(value.meta, { truncated: true });
  assert.ok(value.keywords.length > 0 && value.keywords.length < 40);
  assert.equal(value.keywords[0].keyword, 'keyword number 0');

  const small = await engine.call('get_data_capabilities');
  assert.ok(!small.value.meta, 'a result under the limit is left alone');
});

test('many calls in flight on one process are each answered once', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '30' } });
  const calls = [];
  for (let i = 0; i < 25; i += 1) {
    calls.push(engine.call('watch_add', { kind: 'keyword', keyword: `kw ${i % 5}`, app_id: '100000001', country: 'US' }));
    calls.push(engine.call('get_app_details', { app: '200000003', country: 'US' }));
  }
  const results = await Promise.all(calls);
  assert.ok(results.every((r) => !r.isError));
  assert.equal(results.filter((r) => r.value.added === true).length, 5, 'duplicates were refused, not doubled');
  const ids = engine.lines.map((line) => JSON.parse(line)).filter((m) => m.id !== undefined).map((m) => m.id);
  assert.equal(new Set(ids).size, ids.length, 'no id answered twice');
  for (const line of engine.lines) assert.equal(JSON.parse(line).jsonrpc, '2.0');
});

test('a slow call does not hold up a quick one', async (t) => {
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURE_DELAY_MS: '80' } });
  for (let i = 0; i < 10; i += 1) {
    await engine.call('watch_add', { kind: 'keyword', keyword: `slow ${i}`, app_id: '100000001', country: 'US' });
  }
  let syncDone = false;
  const sync = engine.call('watch_sync', { own_app_ids: [100000001], own_country: 'US', batch_id: 'sync-slow' }).then((r) => { syncDone = true; return r; });
  const list = await engine.call('watch_list');
  assert.equal(syncDone, false);
  assert.equal(list.value.keywords.length, 10);
  assert.equal((await sync).value.keywords.checked, 10);
});

test('closing the input ends the process after answering calls in flight', async (t) => {
  const home = tempHome(t);
  const engine = await EngineProcess.start({ env: engineEnv(home, { ASO_STORE_FIXTURE_DELAY_MS: '200' }) });
  const pending = engine.call('get_app_details', { app: '100000001', country: 'US' });
  engine.child.stdin.end();
  const result = await pending;
  assert.equal(result.value.app.name, 'Pulse Fitness Tracker');
  assert.deepEqual(await engine.exited, { code: 0, signal: null });
});

test('each stop signal ends the session with status 0 and the data closed', async (t) => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    const home = tempHome(t);
    const engine = await EngineProcess.start({ env: engineEnv(home) });
    await engine.call('watch_add', { kind: 'keyword', keyword: 'step counter', app_id: '100000001', country: 'US' });
    engine.child.kill(signal);
    assert.deepEqual(await engine.exited, { code: 0, signal: null }, signal);
    // Closed, not cut off: no write-ahead log is left behind.
    const dataFiles = fs.readdirSync(home, { recursive: true }).map(String);
    assert.ok(dataFiles.some((name) => name.endsWith('.db')), `${signal}: ${dataFiles}`);
    assert.ok(!dataFiles.some((name) => name.endsWith('-wal')), `${signal}: ${dataFiles}`);
  }
});

test('input that closes with 200 calls pending gets 200 answers, even from a reader slow to read them', async (t) => {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'dist/index.js')], { env: engineEnv(tempHome(t)), stdio: ['pipe', 'pipe', 'pipe'] });
  t.after(() => child.kill('SIGKILL'));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve({ code })));
  const closed = new Promise((resolve) => child.on('close', resolve));
  let stderr = '';
  const waiting = new Promise((resolve) => {
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      if (/input closed: waiting for \d+ answers to be read/.test(stderr)) resolve({ waiting: true });
    });
  });
  let output = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { output += chunk; });
  // Nothing is read until the engine has either exited or said it waits for the reader.
  child.stdout.pause();
  const send = (message) => child.stdin.write(`${JSON.stringify(message)}\n`);
  send({ jsonrpc: '2.0', id: 0, method: 'initialize', params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'Orvane', version: '0.1.0' } } });
  send({ jsonrpc: '2.0', method: 'notifications/initialized' });
  for (let i = 1; i <= 200; i += 1) {
    send({ jsonrpc: '2.0', id: i, method: 'tools/call', params: { name: 'get_app_details', arguments: { app: '100000001', country: 'US', include_page_data: true } } });
  }
  child.stdin.end();
  const first = await Promise.race([waiting, exited]);
  assert.deepEqual(first, { waiting: true }, `the engine exited before its answers were read: ${stderr}`);
  child.stdout.resume();
  await closed;
  const answered = new Set(output.split('\n').filter(Boolean).map((line) => JSON.parse(line).id).filter((id) => id >= 1));
  assert.equal(answered.size, 200);
  assert.deepEqual(await exited, { code: 0 });
});

test('a request to an engine that ended fails with its error output instead of waiting', async (t) => {
  await assert.rejects(EngineProcess.start({ env: engineEnv(tempHome(t)), entry: 'no-such-entry.js' }), /before replying: .*no-such-entry/s);
});

test('a workspace id that is not an app id stops the process with a reason on stderr', async (t) => {
  const home = tempHome(t);
  const engine = await EngineProcess.start({ env: engineEnv(home, { ASO_WORKSPACE_APP_ID: '../12' }), handshake: false });
  const { code } = await engine.exited;
  assert.notEqual(code, 0);
  assert.match(engine.stderr, /ASO_WORKSPACE_APP_ID must be an App Store app id/);
  assert.equal(engine.lines.length, 0);
});
