// Daily product-page reports written straight into an engine's database, as
// the analytics import would leave them, for impact tests.
import { openDatabase } from '../../src/db/database.js';
import { ProductPageReportStore } from '../../src/db/listings.js';

// rows: [{ app_id, territory, day: "YYYY-MM-DD", impressions, page_views, downloads }]
export async function seedPageReports(databaseFile, rows, now = new Date().toISOString()) {
  const { db } = await openDatabase(databaseFile);
  try {
    db.transaction(() => new ProductPageReportStore(db).upsert(rows, now)).immediate();
  } finally {
    db.close();
  }
}

// Days from `start` on, one row per day with the figures `figures(i)` gives.
export function reportDays(appId, territory, start, count, figures) {
  const rows = [];
  for (let i = 0; i < count; i += 1) {
    const day = new Date(Date.parse(`${start}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10);
    rows.push({ app_id: appId, territory, day, ...figures(i, day) });
  }
  return rows;
}
