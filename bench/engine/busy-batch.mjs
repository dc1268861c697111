#!/usr/bin/env node
// Engine benchmark: how long a ping and a cancel_batch wait while a 200-keyword
// analyze_keywords_bulk runs over the recorded store answers, each sent 50 ms
// into the batch. Run: node bench/engine/busy-batch.mjs [runs]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { EngineProcess, engineEnv } from '../../engine/test/helpers/engine.js';

const KEYWORDS = 200;
const SEND_AFTER_MS = 50;
const runs = Number(process.argv[2] ?? 5);

async function withEngine(work) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  const engine = await EngineProcess.start({ env: engineEnv(home) });
  try {
    await engine.call('watch_list'); // the database is open before the clock starts
    return await work(engine);
  } finally {
    await engine.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// Fresh keywords every run, so no analysis is answered from memory.
function batch(engine, run, batchId) {
  const keywords = Array.from({ length: KEYWORDS }, (_, i) => `busy run ${run} keyword ${i}`);
  const start = performance.now();
  const done = engine.call('analyze_keywords_bulk', { keywords, country: 'US', batch_id: batchId }).then((result) => ({ result, ms: performance.now() - start }));
  return { start, done };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
let landed = 0;
const rows = { batch_ms: [], ping_ms: [], cancel_ms: [], cancelled_batch_end_ms: [] };

await withEngine(async (engine) => {
  for (let run = 0; run < runs; run += 1) {
    const { done } = batch(engine, `p${run}`, `bench-ping-${run}`);
    await sleep(SEND_AFTER_MS);
    const sent = performance.now();
    await engine.request('ping', {});
    rows.ping_ms.push(performance.now() - sent);
    const { result, ms } = await done;
    if (result.isError || result.value.keywords.length !== KEYWORDS) throw new Error(`batch failed: ${result.text.slice(0, 300)}`);
    rows.batch_ms.push(ms);

    const cancelled = batch(engine, `c${run}`, `bench-cancel-${run}`);
    await sleep(SEND_AFTER_MS);
    const cancelSent = performance.now();
    const cancel = await engine.call('cancel_batch', { batch_id: `bench-cancel-${run}` });
    rows.cancel_ms.push(performance.now() - cancelSent);
    const end = await cancelled.done;
    rows.cancelled_batch_end_ms.push(performance.now() - cancelSent);
    if (cancel.value.cancelled === true && end.result.value.cancelled === true) landed += 1;
  }
});

console.log(`cancels that stopped the batch: ${landed} of ${runs}`);
for (const [name, values] of Object.entries(rows)) {
  console.log(`${name.padEnd(26)} median ${median(values).toFixed(1).padStart(7)}  max ${Math.max(...values).toFixed(1).padStart(7)}`);
}
