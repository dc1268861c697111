#!/usr/bin/env node
// node seed-page-reports.mjs <database file> <rows.json>: writes daily
// product-page reports for the app's own test suites, then prints "seeded N".
import fs from 'node:fs';
import { seedPageReports } from './page-reports.js';

const [file, rowsFile] = process.argv.slice(2);
if (!file || !rowsFile) {
  process.stderr.write('usage: seed-page-reports.mjs <database file> <rows.json>\n');
  process.exit(2);
}
const rows = JSON.parse(fs.readFileSync(rowsFile, 'utf8'));
await seedPageReports(file, rows);
process.stdout.write(`seeded ${rows.length}\n`);
