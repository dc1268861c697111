// Conversion report rows as imported from App Store Connect, the days each
// report covered, the instances already read and the last sync's outcome.
const REPORT_COLUMNS = {
  engagement: ['impressions', 'page_views'],
  downloads: ['first_time_downloads', 'redownloads'],
};

export class ConversionStore {
  constructor(db) {
    this.db = db;
    // One statement per dimension: the grouped column is one of ours, never a caller's text.
    this.sumsBy = Object.fromEntries(['source', 'territory', 'device'].map((column) => [column, db.prepare(`
      SELECT day, ${column} AS key, sum(impressions) AS impressions, sum(page_views) AS page_views,
        sum(first_time_downloads) AS first_time_downloads, sum(redownloads) AS redownloads
      FROM conversion_facts
      WHERE app_id = @app AND day BETWEEN @start AND @end
        AND (@territory = '' OR territory = @territory) AND (@source = '' OR source = @source)
      GROUP BY day, ${column}`)]));
    this.choicesBetween = db.prepare('SELECT territory, source FROM conversion_facts WHERE app_id = ? AND day BETWEEN ? AND ? GROUP BY territory, source');
    this.daysBetween = db.prepare('SELECT day, report FROM conversion_report_days WHERE app_id = ? AND day BETWEEN ? AND ?');
    this.dayReport = db.prepare('SELECT processing_date FROM conversion_report_days WHERE app_id = ? AND day = ? AND report = ?');
    this.markDay = db.prepare(`
      INSERT INTO conversion_report_days (app_id, day, report, instance_id, processing_date, imported_at)
      VALUES (?, ?, ?, ?, ?, ?)
      ON CONFLICT (app_id, day, report) DO UPDATE SET
        instance_id = excluded.instance_id, processing_date = excluded.processing_date, imported_at = excluded.imported_at`);
    this.clear = Object.fromEntries(Object.entries(REPORT_COLUMNS).map(([report, [a, b]]) => [report,
      db.prepare(`UPDATE conversion_facts SET ${a} = NULL, ${b} = NULL WHERE app_id = ? AND day = ?`)]));
    this.put = Object.fromEntries(Object.entries(REPORT_COLUMNS).map(([report, [a, b]]) => [report, db.prepare(`
      INSERT INTO conversion_facts (app_id, day, territory, source, device, ${a}, ${b})
      VALUES (@app_id, @day, @territory, @source, @device, @first, @second)
      ON CONFLICT (app_id, day, territory, source, device) DO UPDATE SET ${a} = excluded.${a}, ${b} = excluded.${b}`)]));
    this.dropEmpty = db.prepare(`
      DELETE FROM conversion_facts WHERE app_id = ? AND day = ?
        AND impressions IS NULL AND page_views IS NULL AND first_time_downloads IS NULL AND redownloads IS NULL`);
    this.instanceSeen = db.prepare('SELECT 1 FROM conversion_instances WHERE app_id = ? AND instance_id = ?');
    this.markInstance = db.prepare(`
      INSERT OR REPLACE INTO conversion_instances (app_id, instance_id, report, processing_date, imported_at) VALUES (?, ?, ?, ?, ?)`);
    this.syncOf = db.prepare('SELECT synced_at, setup_required, remaining_instances, errors FROM conversion_sync WHERE app_id = ?');
    this.putSync = db.prepare(`
      INSERT INTO conversion_sync (app_id, synced_at, setup_required, remaining_instances, errors) VALUES (?, ?, ?, ?, ?)
      ON CONFLICT (app_id) DO UPDATE SET synced_at = excluded.synced_at, setup_required = excluded.setup_required,
        remaining_instances = excluded.remaining_instances, errors = excluded.errors`);
    this.setupDone = db.prepare('UPDATE conversion_sync SET setup_required = 0 WHERE app_id = ?');
    this.dayFacts = db.prepare(`
      SELECT territory, sum(impressions) AS impressions, sum(page_views) AS page_views,
        sum(first_time_downloads) AS first_time_downloads, sum(redownloads) AS redownloads
      FROM conversion_facts WHERE app_id = ? AND day = ? GROUP BY territory`);
    this.dropPageDay = db.prepare('DELETE FROM product_page_reports WHERE app_id = ? AND day = ?');
    this.putPageDay = db.prepare(`
      INSERT INTO product_page_reports (app_id, territory, day, impressions, page_views, downloads, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`);
  }

  // { rows, territories, sources, reports } of the days from `start` to
  // `end`, summed by `by`, as conversionAnswer takes them.
  period(appId, { start, end, by, territory = '', source = '' }) {
    const reports = new Map();
    for (const { day, report } of this.daysBetween.all(appId, start, end)) {
      const entry = reports.get(day) ?? { engagement: false, downloads: false };
      entry[report] = true;
      reports.set(day, entry);
    }
    const statement = this.sumsBy[by];
    if (!statement) throw new Error(`unknown dimension ${by}`);
    const choices = this.choicesBetween.all(appId, start, end);
    return {
      rows: statement.all({ app: appId, start, end, territory, source }),
      territories: [...new Set(choices.map((row) => row.territory))],
      sources: [...new Set(choices.map((row) => row.source))],
      reports,
    };
  }

  imported(appId, instanceId) {
    return this.instanceSeen.get(appId, instanceId) !== undefined;
  }

  // One report instance: `rows` of { day, territory, source, device, first,
  // second } (the report's two figures), `days` the days it covers. A day
  // already filled from a later-processed instance keeps that reading.
  importInstance(appId, { report, instanceId, processingDate, days, rows }, now) {
    const taken = [];
    for (const day of days) {
      const held = this.dayReport.get(appId, day, report);
      if (held && held.processing_date > processingDate) continue;
      this.clear[report].run(appId, day);
      for (const row of rows) {
        if (row.day === day) this.put[report].run({ app_id: appId, day, territory: row.territory, source: row.source, device: row.device, first: row.first, second: row.second });
      }
      this.dropEmpty.run(appId, day);
      this.markDay.run(appId, day, report, instanceId, processingDate, now);
      this.rewritePageDay(appId, day, now);
      taken.push(day);
    }
    this.markInstance.run(appId, instanceId, report, processingDate, now);
    return taken;
  }

  // The daily product-page table holds the day's figures per territory, as
  // the listing impact reads them; a report the day lacks leaves its figures null.
  rewritePageDay(appId, day, now) {
    const reports = new Set(this.daysBetween.all(appId, day, day).map((row) => row.report));
    this.dropPageDay.run(appId, day);
    for (const row of this.dayFacts.all(appId, day)) {
      const engagement = reports.has('engagement');
      const downloads = reports.has('downloads');
      this.putPageDay.run(appId, row.territory, day,
        engagement ? row.impressions ?? 0 : null,
        engagement ? row.page_views ?? 0 : null,
        downloads ? (row.first_time_downloads ?? 0) + (row.redownloads ?? 0) : null,
        now);
    }
  }

  lastSync(appId) {
    const row = this.syncOf.get(appId);
    if (!row) return null;
    let errors = [];
    try {
      errors = JSON.parse(row.errors);
    } catch {
      errors = [];
    }
    return { synced_at: row.synced_at, setup_required: row.setup_required === 1, remaining_instances: row.remaining_instances, errors: Array.isArray(errors) ? errors.map(String) : [] };
  }

  recordSync(appId, { syncedAt, setupRequired, remainingInstances, errors }) {
    this.putSync.run(appId, syncedAt, setupRequired ? 1 : 0, remainingInstances, JSON.stringify(errors));
  }

  markSetUp(appId) {
    this.setupDone.run(appId);
  }
}
