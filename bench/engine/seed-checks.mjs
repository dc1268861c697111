#!/usr/bin/env node
// node seed-checks.mjs <database file> <app id> <keywords> <checks> <keyword prefix>: a watch
// list of <keywords> keywords ("<prefix> 0", "<prefix> 1", ...) in the US storefront, each with
// <checks> daily rank checks and a volume estimate, written straight into the app's database as
// the syncs would have left them. Prints "seeded N keywords x M checks".
import { openDatabase } from '../../engine/src/db/database.js';
import { normalizeKeyword, WatchListStore } from '../../engine/src/db/watchlist.js';
import { RankStore } from '../../engine/src/db/ranks.js';

const [file, app, keywordCount, checkCount, prefix] = process.argv.slice(2);
if (!file || !app || !keywordCount || !checkCount || !prefix) {
  process.stderr.write('usage: seed-checks.mjs <database file> <app id> <keywords> <checks> <keyword prefix>\n');
  process.exit(2);
}
const appId = Number(app);
const keywords = Number(keywordCount);
const checks = Number(checkCount);
const DAY = 86_400_000;
const last = Date.parse('2026-12-01T06:00:00.000Z');
const rivals = ['FitDaily', 'Pulse Fitness Tracker', 'StepUp Pedometer', 'Runner Pro', 'Calm Focus'];

const { db } = await openDatabase(file);
const watch = new WatchListStore(db);
const ranks = new RankStore(db);
db.transaction(() => {
  for (let k = 0; k < keywords; k += 1) {
    const keyword = `${prefix} ${k}`;
    const norm = normalizeKeyword(keyword);
    watch.addKeyword(appId, 'US', keyword, new Date(last - checks * DAY).toISOString());
    for (let c = 0; c < checks; c += 1) {
      const position = (k + c) % 7 === 0 ? null : 1 + ((k * 7 + c * 3) % 180);
      ranks.addPoint({
        appId,
        country: 'US',
        keywordNorm: norm,
        checkedAt: new Date(last - (checks - 1 - c) * DAY).toISOString(),
        position,
        resultsChecked: 200,
        top3: [rivals[(k + c) % 5], rivals[(k + c + 1) % 5], rivals[(k + c + 2) % 5]],
      });
    }
    ranks.setVolume(norm, 'US', {
      score: 20 + (k % 60),
      band: k % 3 === 0 ? 'medium' : 'low',
      confidence: 'low',
      explanation: 'Estimated from public App Store data: not seen among the search suggestions, 200 results, top apps average 10,440 ratings.',
    }, new Date(last).toISOString());
  }
})();
db.close();
process.stdout.write(`seeded ${keywords} keywords x ${checks} checks\n`);
