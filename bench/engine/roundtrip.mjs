#!/usr/bin/env node
// Engine benchmark: tools/call round trips per second for watch_list with 1,000
// tracked keywords, and watch_sync time for 100, 1,000 and 10,000 keywords over
// the recorded store answers. Run: node bench/engine/roundtrip.mjs
//
// node bench/engine/roundtrip.mjs --against DIR [--runs N] times only the
// 1,000-keyword sync, this engine and the one in DIR (an engine folder of
// another commit, with its node_modules) taking turns, over the same recorded
// answers, and prints both medians and their ratio.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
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

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../engine/test/fixtures/store');

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

// One 1,000-keyword sync by the engine in `root`, seeded through that engine's
// own schema code so an older engine finds the database it expects.
async function syncOnce(root, count) {
  const helpers = await import(path.join(root, 'test/helpers/engine.js'));
  const { openDatabase: open } = await import(path.join(root, 'src/db/database.js'));
  const { WatchListStore: Watch } = await import(path.join(root, 'src/db/watchlist.js'));
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  try {
    const { db } = await open(path.join(home, 'aso.db'));
    const watch = new Watch(db);
    const now = new Date().toISOString();
    db.transaction(() => {
      for (let i = 0; i < count; i += 1) watch.addKeyword(OWN, 'US', `benchmark keyword ${i}`, now);
    })();
    db.close();
    const engine = await helpers.EngineProcess.start({ env: helpers.engineEnv(home, { ASO_STORE_FIXTURES: FIXTURES }) });
    try {
      const cpuBefore = cpuMs(engine.child.pid);
      const start = performance.now();
      const { value, isError } = await engine.call('watch_sync', { own_app_ids: [OWN], own_country: 'US', batch_id: 'sync-compare' });
      const ms = performance.now() - start;
      if (isError || value.keywords.checked !== count) throw new Error(`sync failed: ${JSON.stringify(value).slice(0, 300)}`);
      return { ms, cpu: cpuMs(engine.child.pid) - cpuBefore };
    } finally {
      await engine.stop();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The engine process's CPU time (user and system, all threads) in ms, which the
// machine's load disturbs less than wall time; Linux only (NaN elsewhere).
function cpuMs(pid) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
  } catch {
    return NaN;
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const against = option('--against');
if (against) {
  const runs = Number(option('--runs') ?? 9);
  const here = path.resolve(option('--engine') ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '../../engine'));
  const times = { here: [], there: [] };
  for (let i = 0; i < runs; i += 1) {
    // Alternating which goes first evens out a machine whose load drifts.
    const order = i % 2 === 0 ? ['here', 'there'] : ['there', 'here'];
    for (const which of order) times[which].push(await syncOnce(which === 'here' ? here : path.resolve(against), 1000));
  }
  for (const key of ['ms', 'cpu']) {
    const [a, b] = [median(times.here.map((t) => t[key])), median(times.there.map((t) => t[key]))];
    console.log(`watch_sync 1,000 keywords, median ${key === 'ms' ? 'wall' : 'CPU'} time of ${runs}: ${here} ${a.toFixed(1)} ms, ${against} ${b.toFixed(1)} ms, ratio ${(a / b).toFixed(2)}`);
  }
  process.exit(0);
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
