#!/usr/bin/env node
// Engine benchmark: get_conversion_analytics over a year of stored daily
// reports for 40 territories, 4 traffic sources and 2 devices (116,800 rows),
// grouped by each dimension, over a real engine process.
// Run: node bench/engine/conversion-year.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { EngineProcess, engineEnv } from '../../engine/test/helpers/engine.js';
import { openDatabase } from '../../engine/src/db/database.js';
import { ConversionStore } from '../../engine/src/db/conversion.js';

const OWN = 100000001;
const START = '2025-01-01';
const DAYS = 365;
const TERRITORIES = Array.from({ length: 40 }, (_, i) => `T${String.fromCharCode(65 + (i % 26))}${String.fromCharCode(65 + Math.floor(i / 26))}`);
const SOURCES = ['App Store search', 'App Store browse', 'Web referrer', 'App referrer'];
const DEVICES = ['iPhone', 'iPad'];

async function seed(home) {
  const { db } = await openDatabase(path.join(home, 'aso.db'));
  const store = new ConversionStore(db);
  const now = new Date().toISOString();
  db.transaction(() => {
    for (let d = 0; d < DAYS; d += 1) {
      const day = new Date(Date.parse(`${START}T00:00:00Z`) + d * 86_400_000).toISOString().slice(0, 10);
      const rows = [];
      for (const territory of TERRITORIES) for (const source of SOURCES) for (const device of DEVICES) rows.push({ day, territory, source, device, first: 100 + d, second: 30 });
      store.importInstance(OWN, { report: 'engagement', instanceId: `e-${day}`, processingDate: day, days: [day], rows }, now);
      store.importInstance(OWN, { report: 'downloads', instanceId: `d-${day}`, processingDate: day, days: [day], rows: rows.map((r) => ({ ...r, first: 9, second: 2 })) }, now);
    }
  })();
  db.close();
}

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
try {
  const seeding = performance.now();
  await seed(home);
  console.log(`seeded ${DAYS * TERRITORIES.length * SOURCES.length * DEVICES.length} rows in ${(performance.now() - seeding).toFixed(0)} ms`);
  const engine = await EngineProcess.start({ env: engineEnv(home) });
  try {
    const end = new Date(Date.parse(`${START}T00:00:00Z`) + (DAYS - 1) * 86_400_000).toISOString().slice(0, 10);
    for (const by of ['territory', 'source', 'device', 'territory']) {
      const t0 = performance.now();
      const { isError, value } = await engine.call('get_conversion_analytics', { app_id: String(OWN), start: START, end, by });
      if (isError) throw new Error(JSON.stringify(value));
      console.log(`by ${by}: ${(performance.now() - t0).toFixed(1)} ms (${value.daily.length} days, ${value.groups.length} groups)`);
    }
  } finally {
    await engine.stop();
  }
} finally {
  fs.rmSync(home, { recursive: true, force: true });
}
