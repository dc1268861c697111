#!/usr/bin/env node
// Benchmark of the live store source's pace: one engine syncs 200 keywords
// against a local fake store that enforces the public limit scaled in time
// (20 requests per 600 ms instead of per minute) and answers 429 past it.
// Goal: at least 95% of the allowed rate and no refused request.
// Run: node bench/engine/live-sync.mjs [keywords] [per-window] [window-ms]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { EngineProcess, engineEnv } from '../../engine/test/helpers/engine.js';
import { openDatabase } from '../../engine/src/db/database.js';
import { WatchListStore } from '../../engine/src/db/watchlist.js';

const [KEYWORDS, LIMIT, WINDOW_MS] = [200, 20, 600].map((fallback, i) => Number(process.argv[2 + i]) || fallback);
const OWN = 100000001;
const APP = { wrapperType: 'software', kind: 'software', trackId: OWN, trackName: 'Pulse Fitness Tracker', artistName: 'Orvane Bench Labs', price: 0 };

function fakeStore() {
  const served = [];
  let refused = 0;
  const server = http.createServer((req, res) => {
    const now = performance.timeOrigin + performance.now();
    const recent = served.filter((at) => at > now - WINDOW_MS).length;
    if (recent >= LIMIT) {
      refused += 1;
      res.writeHead(429, { 'content-type': 'application/json' });
      res.end('{}');
      return;
    }
    served.push(now);
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ resultCount: 1, results: [APP] }));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    server, served, refused: () => refused, base: `http://127.0.0.1:${server.address().port}`,
  })));
}

async function seed(home) {
  const { db } = await openDatabase(path.join(home, 'aso.db'));
  const watch = new WatchListStore(db);
  const now = new Date().toISOString();
  db.transaction(() => {
    for (let i = 0; i < KEYWORDS; i += 1) watch.addKeyword(OWN, 'US', `benchmark keyword ${i}`, now);
  })();
  db.close();
}

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
const store = await fakeStore();
try {
  await seed(home);
  const engine = await EngineProcess.start({ env: engineEnv(home, {
    ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: store.base,
    ASO_STORE_RATE_PER_MINUTE: String(LIMIT), ASO_STORE_RATE_WINDOW_MS: String(WINDOW_MS),
  }) });
  try {
    const started = performance.now();
    const result = await engine.call('watch_sync', { own_app_ids: [OWN], own_country: 'US', batch_id: 'sync-00000000-0000-4000-8000-000000000000' });
    const elapsed = performance.now() - started;
    const { served } = store;
    // The first window's burst is free, so the pace is judged from the first
    // request to the last against the shortest span the limit allows for them.
    const span = served[served.length - 1] - served[0];
    const shortest = Math.ceil(served.length / LIMIT - 1) * WINDOW_MS;
    const windows = span / WINDOW_MS;
    console.log(`limit ${LIMIT} per ${WINDOW_MS} ms; ${KEYWORDS} keywords: ${result.value.keywords?.checked} checked, ${result.value.keywords?.failed?.length} failed`);
    console.log(`requests served ${served.length}, refused ${store.refused()}, sync ${(elapsed / 1000).toFixed(2)} s`);
    console.log(`first to last request ${span.toFixed(0)} ms (shortest allowed ${shortest} ms): ${(100 * shortest / span).toFixed(1)}% of the allowed rate`);
    console.log(`after the first window: ${((served.length - LIMIT) / windows).toFixed(2)} requests per window of ${LIMIT} allowed`);
  } finally {
    await engine.stop();
  }
} finally {
  store.server.closeAllConnections();
  store.server.close();
  fs.rmSync(home, { recursive: true, force: true });
}
