// The user's own listing as App Store Connect showed it, one row per change:
// the first sighting of a locale is its "before" row, and every later reading
// that differs adds an "after" row naming the fields that changed.

export class ListingStore {
  constructor(db) {
    this.db = db;
    this.latestOf = db.prepare('SELECT fields FROM listing_versions WHERE app_id = ? AND locale = ? ORDER BY id DESC LIMIT 1');
    this.insert = db.prepare(`
      INSERT INTO listing_versions (app_id, locale, recorded_at, phase, changed_fields, fields, version_string)
      VALUES (@app_id, @locale, @recorded_at, @phase, @changed_fields, @fields, @version_string)`);
    this.latestAll = db.prepare(`
      SELECT locale, fields FROM listing_versions
      WHERE id IN (SELECT max(id) FROM listing_versions WHERE app_id = ? GROUP BY locale)`);
    this.recentAll = db.prepare(`
      SELECT locale, recorded_at, phase, changed_fields, version_string FROM listing_versions
      WHERE app_id = ? ORDER BY id DESC LIMIT ?`);
    this.recentLocale = db.prepare(`
      SELECT locale, recorded_at, phase, changed_fields, version_string FROM listing_versions
      WHERE app_id = ? AND locale = ? ORDER BY id DESC LIMIT ?`);
  }

  latest(appId, locale) {
    const row = this.latestOf.get(appId, locale);
    return row ? JSON.parse(row.fields) : null;
  }

  // The latest texts of every locale seen: locale -> fields.
  latestByLocale(appId) {
    return new Map(this.latestAll.all(appId).map((row) => [row.locale, JSON.parse(row.fields)]));
  }

  // `fields` maps a field key to its text or null. Returns the recorded row,
  // or null when nothing changed.
  record(appId, locale, fields, { versionString = null, now }) {
    const before = this.latest(appId, locale);
    const changed = before ? changedFields(before, fields) : [];
    if (before && changed.length === 0) return null;
    const row = {
      app_id: appId,
      locale,
      recorded_at: now,
      phase: before ? 'after' : 'before',
      changed_fields: JSON.stringify(changed),
      fields: JSON.stringify(fields),
      version_string: versionString,
    };
    this.insert.run(row);
    return { phase: row.phase, ts: now, locale, changed_fields: changed };
  }

  // Newest first.
  recent(appId, { locale = null, limit }) {
    const rows = locale ? this.recentLocale.all(appId, locale, limit) : this.recentAll.all(appId, limit);
    return rows.map((row) => {
      const entry = { phase: row.phase, ts: row.recorded_at, locale: row.locale, changed_fields: JSON.parse(row.changed_fields) };
      if (row.version_string) entry.version_string = row.version_string;
      return entry;
    });
  }
}

// Keys whose texts differ; an absent field and a null one are the same.
export function changedFields(before, after) {
  const keys = [...new Set([...Object.keys(before), ...Object.keys(after)])];
  return keys.filter((key) => (before[key] ?? null) !== (after[key] ?? null));
}
