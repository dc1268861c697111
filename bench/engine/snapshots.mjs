// Snapshot-and-compare of 200 watched competitors in one sync, against
// recorded store answers made here: the first sync sets the baseline, the
// second finds a change in a quarter of the apps, the third finds none.
//
//   node bench/engine/snapshots.mjs [competitors]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { readConfig } from '../../engine/src/config.js';
import { createContext } from '../../engine/src/context.js';
import { runSync } from '../../engine/src/tracking/sync.js';

const COUNT = Number.parseInt(process.argv[2] ?? '200', 10);
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-snapshots-'));
const fixtures = path.join(root, 'store');
fs.mkdirSync(path.join(fixtures, 'lookup'), { recursive: true });
fs.mkdirSync(path.join(fixtures, 'pages'), { recursive: true });

const ids = Array.from({ length: COUNT }, (_, i) => 500000000 + i);
function result(id, step) {
  const changed = step >= 2 && id % 4 === 0;
  return {
    wrapperType: 'software', kind: 'software', trackId: id, trackName: `Rival ${id}`, artistName: 'Bench Labs',
    primaryGenreName: 'Health & Fitness', primaryGenreId: 6013, averageUserRating: 4.2, userRatingCount: 1000 + (step >= 2 ? 10 : 0),
    price: changed ? 1.99 : 0.99, currency: 'USD', version: '1.0', currentVersionReleaseDate: '2024-05-01T10:00:00Z',
    description: 'A long description. '.repeat(200), releaseNotes: 'Bug fixes.', languageCodesISO2A: ['EN', 'DE', 'FR'],
    screenshotUrls: Array.from({ length: 8 }, (_, k) => `https://example.invalid/${id}/s${k}.jpg`), ipadScreenshotUrls: [],
    artworkUrl100: `https://example.invalid/${id}/100.jpg`, artworkUrl512: `https://example.invalid/${id}/512.jpg`,
  };
}
for (const id of ids) {
  fs.writeFileSync(path.join(fixtures, 'lookup', `${id}.json`), JSON.stringify({ resultCount: 1, results: [result(id, 1)] }));
  fs.writeFileSync(path.join(fixtures, 'lookup', `${id}~2.json`), JSON.stringify({ resultCount: 1, results: [result(id, 2)] }));
  fs.writeFileSync(path.join(fixtures, 'lookup', `${id}~3.json`), JSON.stringify({ resultCount: 1, results: [result(id, 2)] }));
  fs.writeFileSync(path.join(fixtures, 'pages', `${id}.html`), `<h2 class="app-header__subtitle">Subtitle ${id}</h2><section><h2>In-App Purchases</h2><ol><li><span>Pro</span><span>$4.99</span></li></ol></section>`);
}

const home = path.join(root, 'home');
const config = readConfig({ HOME: home, ASO_HOME: home, ASO_STORE_FIXTURES: fixtures, ASO_LOG: 'silent' });
const ctx = createContext(config);
const now = new Date().toISOString();
await ctx.write(({ watch }) => { for (const id of ids) watch.addApp(id, 'US', now); });

const rows = [];
for (const [step, what] of [[1, 'baseline'], [2, 'changes in 1 of 4 apps'], [3, 'nothing changed']]) {
  const started = performance.now();
  const out = await runSync(ctx, { country: 'US' });
  const ms = performance.now() - started;
  const changes = await ctx.read(({ rivals }) => rivals.changes({ country: 'US', limit: 100000 }).length);
  rows.push({ sync: step, what, checked: out.apps.checked, ms: Math.round(ms), per_app_ms: +(ms / COUNT).toFixed(2), changes_recorded: changes });
}
const stored = await ctx.read(({ rivals }) => rivals.db.prepare('SELECT count(*) AS n, sum(length(value)) AS bytes FROM rival_values').get());
ctx.close();
console.table(rows);
console.log(`value rows stored: ${stored.n} (${Math.round(stored.bytes / 1024)} KiB) for ${COUNT} apps × 3 syncs`);
fs.rmSync(root, { recursive: true, force: true });
