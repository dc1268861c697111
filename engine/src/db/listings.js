// The user's own listing as App Store Connect showed it, one row per change:
// the first sighting of a locale starts its history, and every later reading
// that differs adds a row naming the fields that changed. Imports add rows the
// same way; a version's parent is the row before it in the same locale.

// Fields a reading of the texts does not see; a row without them keeps the
// ones of the row before, so a text reading never looks like a new image set.
const CARRIED_FIELDS = ['screenshots', 'icon'];

const VERSION_COLUMNS = `
  id, app_id, locale, recorded_at, phase, changed_fields, fields, version_string, name, source,
  lag(id) OVER (PARTITION BY app_id, locale ORDER BY id) AS parent_id`;

export class ListingStore {
  constructor(db) {
    this.db = db;
    this.latestOf = db.prepare('SELECT fields FROM listing_versions WHERE app_id = ? AND locale = ? ORDER BY id DESC LIMIT 1');
    this.insert = db.prepare(`
      INSERT INTO listing_versions (app_id, locale, recorded_at, phase, changed_fields, fields, version_string, source)
      VALUES (@app_id, @locale, @recorded_at, @phase, @changed_fields, @fields, @version_string, @source)`);
    this.latestAll = db.prepare(`
      SELECT locale, fields FROM listing_versions
      WHERE id IN (SELECT max(id) FROM listing_versions WHERE app_id = ? GROUP BY locale)`);
    this.recentAll = db.prepare(`
      SELECT * FROM (SELECT ${VERSION_COLUMNS} FROM listing_versions WHERE app_id = ?)
      ORDER BY id DESC LIMIT ?`);
    this.recentLocale = db.prepare(`
      SELECT * FROM (SELECT ${VERSION_COLUMNS} FROM listing_versions WHERE app_id = ? AND locale = ?)
      ORDER BY id DESC LIMIT ?`);
    this.appOf = db.prepare('SELECT app_id FROM listing_versions WHERE id = ?').pluck();
    this.oneOf = db.prepare(`SELECT * FROM (SELECT ${VERSION_COLUMNS} FROM listing_versions WHERE app_id = ?) WHERE id = ?`);
    this.rename = db.prepare('UPDATE listing_versions SET name = ? WHERE id = ?');
    this.changedInRange = db.prepare(`
      SELECT id, locale, recorded_at FROM listing_versions
      WHERE app_id = ? AND changed_fields <> '[]' AND substr(recorded_at, 1, 10) BETWEEN ? AND ?
      ORDER BY id`);
    this.onDay = db.prepare(`
      SELECT count(*) FROM listing_versions WHERE app_id = ? AND locale = ? AND substr(recorded_at, 1, 10) = ?`).pluck();
  }

  latest(appId, locale) {
    const row = this.latestOf.get(appId, locale);
    return row ? JSON.parse(row.fields) : null;
  }

  // The latest texts of every locale seen: locale -> fields.
  latestByLocale(appId) {
    return new Map(this.latestAll.all(appId).map((row) => [row.locale, JSON.parse(row.fields)]));
  }

  // `fields` maps a field key to its text, list or null. `source` says where
  // the reading came from ("sync", "import", "apply"). Returns the recorded
  // row, or null when nothing changed.
  // `always` saves a row even when nothing changed (the snapshot before an applied change).
  record(appId, locale, fields, { versionString = null, now, source = 'sync', always = false }) {
    const before = this.latest(appId, locale);
    const complete = { ...fields };
    for (const key of CARRIED_FIELDS) {
      if (!Object.hasOwn(complete, key) && before && Object.hasOwn(before, key)) complete[key] = before[key];
    }
    const changed = before ? changedFields(before, complete) : [];
    if (before && changed.length === 0 && !always) return null;
    const row = {
      app_id: appId,
      locale,
      recorded_at: now,
      phase: before ? 'after' : 'before',
      changed_fields: JSON.stringify(changed),
      fields: JSON.stringify(complete),
      version_string: versionString,
      source,
    };
    const { lastInsertRowid } = this.insert.run(row);
    return { id: Number(lastInsertRowid), phase: row.phase, ts: now, locale, changed_fields: changed };
  }

  // Newest first, each as the history shows it.
  recent(appId, { locale = null, limit }) {
    const rows = locale ? this.recentLocale.all(appId, locale, limit) : this.recentAll.all(appId, limit);
    return rows.map(versionView);
  }

  // One version by id, or null.
  get(id) {
    const appId = this.appOf.get(id);
    if (appId === undefined) return null;
    const row = this.oneOf.get(appId, id);
    return row ? versionView(row) : null;
  }

  // Sets or (with null) clears the user's name of a version; false when there is none.
  setName(id, name) {
    return this.rename.run(name, id).changes > 0;
  }

  // Versions that changed fields with a day between `from` and `to` (inclusive, "YYYY-MM-DD").
  changedBetween(appId, from, to) {
    return this.changedInRange.all(appId, from, to).map((row) => ({ id: row.id, locale: row.locale, date: row.recorded_at.slice(0, 10) }));
  }

  recordedOn(appId, locale, day) {
    return this.onDay.get(appId, locale, day) > 0;
  }
}

const LABELS = {
  sync: 'Saved listing',
  import: 'Imported from App Store Connect',
  apply: 'Saved before an applied change',
};

function versionView(row) {
  const view = {
    id: row.id,
    app_id: String(row.app_id),
    name: row.name ?? null,
    locale: row.locale,
    ts: row.recorded_at,
    label: LABELS[row.source] ?? 'Saved listing',
    source: row.source,
    fields: JSON.parse(row.fields),
    changed_fields: JSON.parse(row.changed_fields),
    parent_id: row.parent_id ?? null,
  };
  // Only the snapshot taken just before an applied change is a "before" version.
  if (row.source === 'apply') view.phase = 'before';
  if (row.version_string) view.version_string = row.version_string;
  return view;
}

// An absent field, a null one and an empty list are the same: nothing recorded.
function comparable(value) {
  if (value === undefined || (Array.isArray(value) && value.length === 0)) return 'null';
  return JSON.stringify(value);
}

// Keys whose values differ.
export function changedFields(before, after) {
  const keys = [...new Set([...Object.keys(before), ...Object.keys(after)])];
  return keys.filter((key) => comparable(before[key]) !== comparable(after[key]));
}

// Daily product-page figures per app and report territory: impressions, page
// views and downloads, each null when that day's report did not carry it.
export class ProductPageReportStore {
  constructor(db) {
    this.upsertRow = db.prepare(`
      INSERT INTO product_page_reports (app_id, territory, day, impressions, page_views, downloads, updated_at)
      VALUES (@app_id, @territory, @day, @impressions, @page_views, @downloads, @updated_at)
      ON CONFLICT (app_id, territory, day) DO UPDATE SET
        impressions = coalesce(excluded.impressions, impressions),
        page_views = coalesce(excluded.page_views, page_views),
        downloads = coalesce(excluded.downloads, downloads),
        updated_at = excluded.updated_at`);
    this.between = db.prepare(`
      SELECT day, impressions, page_views, downloads FROM product_page_reports
      WHERE app_id = ? AND territory = ? AND day BETWEEN ? AND ? ORDER BY day`);
  }

  // Rows of { app_id, territory, day, impressions?, page_views?, downloads? };
  // a figure left out keeps what an earlier report said.
  upsert(rows, now) {
    for (const row of rows) {
      const figure = (value) => (Number.isFinite(value) ? Math.round(value) : null);
      this.upsertRow.run({
        app_id: Number(row.app_id),
        territory: String(row.territory),
        day: String(row.day),
        impressions: figure(row.impressions),
        page_views: figure(row.page_views),
        downloads: figure(row.downloads),
        updated_at: now,
      });
    }
    return rows.length;
  }

  // Day -> figures, for the days between `from` and `to` inclusive.
  range(appId, territory, from, to) {
    return new Map(this.between.all(appId, territory, from, to).map((row) => [row.day, row]));
  }
}

// What was seen around a listing version: the tracked keywords' ranks.
export class ListingObservationStore {
  constructor(db) {
    this.keywordsOf = db.prepare('SELECT keyword, keyword_norm FROM watch_keywords WHERE app_id = ? AND country = ? ORDER BY id LIMIT ?');
    this.rankAtOrBefore = db.prepare(`
      SELECT position FROM rank_points WHERE app_id = ? AND country = ? AND keyword_norm = ? AND checked_at <= ?
      ORDER BY checked_at DESC, id DESC LIMIT 1`);
    this.rankBetween = db.prepare(`
      SELECT position FROM rank_points WHERE app_id = ? AND country = ? AND keyword_norm = ? AND checked_at > ? AND checked_at <= ?
      ORDER BY checked_at DESC, id DESC LIMIT 1`);
  }

  keywords(appId, country, limit) {
    return this.keywordsOf.all(appId, country, limit);
  }

  // { position } of the last check at or before `at`, or null.
  before(appId, country, keywordNorm, at) {
    return this.rankAtOrBefore.get(appId, country, keywordNorm, at) ?? null;
  }

  // { position } of the last check after `from` up to `to`, or null.
  after(appId, country, keywordNorm, from, to) {
    return this.rankBetween.get(appId, country, keywordNorm, from, to) ?? null;
  }
}
