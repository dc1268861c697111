#!/usr/bin/env node
// Engine benchmark: tools/call round trips per second for watch_list with 1,000
// tracked keywords, and watch_sync time for 100, 1,000 and 10,000 keywords over
// the recorded store answers. Run: node bench/engine/roundtrip.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { EngineProcess, engineEnv } from '../../engine/test/helpers/engine.js';
import { openDatabase } from '../../engine/src/db/database.js';
import { WatchListStore } from '../../engine/src/db/watchlist.js';

const OWN = 100000001;

async function seedKeywords(home, count) {
  const { db } = await openDatabase(path.join(home, 'aso.db'));
  const watch = new WatchListStore(db);
  const now = new Date().toISOString();
  db.transaction(() => {
    for (let i = 0; i < count; i += 1) watch.addKeyword(OWN, 'US', `benchmark keyword ${i}`, now);
  })();
  db.close();
}

async function withEngine(count, work) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  try {
    await seedKeywords(home, count);
    const engine = await EngineProcess.start({ env: engineEnv(home) });
    try {
      return await work(engine);
    } finally {
      await engine.stop();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function watchListRate(engine, inFlight, total) {
  await engine.call('watch_list'); // warm the database and the statements
  let sent = 0;
  const start = performance.now();
  const lane = async () => {
    while (sent < total) {
      sent += 1;
      const { value } = await engine.call('watch_list');
      if (value.keywords.length !== 1000) throw new Error('unexpected watch list');
    }
  };
  await Promise.all(Array.from({ length: inFlight }, lane));
  return total / ((performance.now() - start) / 1000);
}

const results = {};
await withEngine(1000, async (engine) => {
  const bytes = (await engine.call('watch_list')).text.length;
  results.watch_list_bytes = bytes;
  results.watch_list_per_s_sequential = await watchListRate(engine, 1, 500);
  results.watch_list_per_s_8_in_flight = await watchListRate(engine, 8, 1000);
});

for (const count of [100, 1000, 10000]) {
  await withEngine(count, async (engine) => {
    const start = performance.now();
    const { value, isError } = await engine.call('watch_sync', { own_app_ids: [OWN], own_country: 'US', batch_id: `sync-bench-${count}` });
    const ms = performance.now() - start;
    if (isError || value.keywords.checked !== count) throw new Error(`sync of ${count} failed: ${JSON.stringify(value).slice(0, 300)}`);
    results[`watch_sync_${count}_ms`] = ms;
    results[`watch_sync_${count}_us_per_keyword`] = (ms * 1000) / count;
  });
}

for (const [name, value] of Object.entries(results)) console.log(`${name.padEnd(34)} ${value.toFixed(1)}`);
