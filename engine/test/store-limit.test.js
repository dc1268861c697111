// Engines against one local fake store that enforces the store's limit in a
// shortened window: the shared limit, the interactive lane and cancelling a sync.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startEngine, tempHome } from './helpers/engine.js';

const APP = { wrapperType: 'software', kind: 'software', trackId: 100000001, trackName: 'Pulse Fitness Tracker', artistName: 'Orvane Test Labs', price: 0 };

// Refuses with 429 whatever would go past `limit` requests in any `windowMs`.
async function limitedStore(t, { limit, windowMs }) {
  const seen = [];
  const server = http.createServer((req, res) => {
    const now = Date.now();
    const url = new URL(req.url, 'http://x');
    const inWindow = seen.filter((r) => !r.refused && r.at > now - windowMs).length;
    const refused = inWindow >= limit;
    seen.push({ at: now, path: url.pathname, id: url.searchParams.get('id'), refused });
    res.writeHead(refused ? 429 : 200, { 'content-type': 'application/json' });
    const app = url.pathname === '/lookup' ? { ...APP, trackId: Number(url.searchParams.get('id')) } : APP;
    res.end(JSON.stringify(refused ? {} : { resultCount: 1, results: [app] }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return { base: `http://127.0.0.1:${server.address().port}`, seen };
}

function liveEnv(store, perWindow, windowMs, extra = {}) {
  return { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: store.base, ASO_STORE_RATE_PER_MINUTE: String(perWindow), ASO_STORE_RATE_WINDOW_MS: String(windowMs), ASO_STORE_BACKOFF_MS: '5', ...extra };
}

async function watchKeywords(engine, appId, count) {
  for (let i = 0; i < count; i += 1) {
    const added = await engine.call('watch_add', { kind: 'keyword', keyword: `keyword ${appId} ${i}`, app_id: appId, country: 'US' });
    assert.equal(added.isError, false, added.text);
  }
}

const batch = (name) => `sync-${name}-0000-4000-8000-000000000000`;

test('three engines syncing at once stay within the one limit, and a fourth one\'s call goes first', async (t) => {
  // Wide enough that a call's way from the test to the shared limit, on a busy machine, stays
  // well inside one window, so what is counted is the order the limit chose.
  const windowMs = 250;
  const store = await limitedStore(t, { limit: 1, windowMs });
  const home = tempHome(t);
  const env = (workspace) => liveEnv(store, 1, windowMs, workspace ? { ASO_WORKSPACE_APP_ID: workspace } : {});
  const engines = await Promise.all(['', '100000001', '100000002', '100000003'].map((w) => startEngine(t, { home, env: env(w) }).then((r) => r.engine)));
  const [root, appA, appB, asker] = engines;
  await Promise.all([[root, '100000009'], [appA, '100000001'], [appB, '100000002']].map(([e, id]) => watchKeywords(e, id, 6)));

  const syncs = [root, appA, appB].map((e, n) => e.call('watch_sync', { own_app_ids: [], own_country: 'US', batch_id: batch(`${n}`) }));
  let overtaken = 0;
  for (const id of ['200000001', '200000002']) {
    while (store.seen.length < 3) await new Promise((resolve) => setTimeout(resolve, 5));
    const before = store.seen.length;
    const details = await asker.call('get_app_details', { app: id, country: 'US', include_page_data: false });
    assert.equal(details.isError, false, details.text);
    const at = store.seen.findIndex((r) => r.id === id);
    overtaken += store.seen.slice(before, at).filter((r) => r.path === '/search').length;
  }
  const results = await Promise.all(syncs);

  for (const result of results) assert.deepEqual([result.isError, result.value.keywords.checked, result.value.keywords.failed], [false, 6, []]);
  assert.deepEqual(store.seen.filter((r) => r.refused), [], 'the store refused nothing');
  const times = store.seen.map((r) => r.at);
  assert.ok(times.every((at, i) => i === 0 || at - times[i - 1] >= windowMs), 'one request per window at most');
  assert.ok(overtaken <= 3, `two interactive calls waited behind ${overtaken} sync requests in all`);
});

test('cancelling a sync that waits for the limit answers at once with what it finished', async (t) => {
  const store = await limitedStore(t, { limit: 2, windowMs: 60_000 });
  const { engine } = await startEngine(t, { env: liveEnv(store, 2, 60_000) });
  await watchKeywords(engine, '100000001', 10);
  const id = batch('cancel');
  const sync = engine.call('watch_sync', { own_app_ids: [100000001], own_country: 'US', batch_id: id });
  while (store.seen.length < 2) await new Promise((resolve) => setTimeout(resolve, 5));

  const started = Date.now();
  assert.equal((await engine.call('cancel_batch', { batch_id: id })).value.cancelled, true);
  const result = await sync;
  // Not waiting out the minute's window is the point; the bound is generous for a busy machine.
  assert.ok(Date.now() - started < 20_000, 'the sync did not wait for its next slot');
  assert.deepEqual([result.isError, result.value.cancelled, result.value.keywords.checked], [false, true, 2]);
  assert.equal(store.seen.length, 2);
});
