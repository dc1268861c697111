// Apps seen in the store: names for labels, and the last synced snapshot of each
// watched app so the next sync can tell what changed.

export class AppStore {
  constructor(db) {
    this.db = db;
    this.upsertKnown = db.prepare(`
      INSERT INTO known_apps (app_id, country, name, developer, icon, seen_at)
      VALUES (@app_id, @country, @name, @developer, @icon, @seen_at)
      ON CONFLICT (app_id, country) DO UPDATE SET
        name = excluded.name, developer = excluded.developer, icon = excluded.icon, seen_at = excluded.seen_at`);
    this.nameOf = db.prepare("SELECT name FROM known_apps WHERE app_id = ? AND name IS NOT NULL ORDER BY CASE country WHEN 'US' THEN 0 ELSE 1 END, seen_at DESC LIMIT 1").pluck();
    this.iconOf = db.prepare("SELECT icon FROM known_apps WHERE app_id = ? AND icon IS NOT NULL ORDER BY CASE country WHEN ? THEN 0 WHEN 'US' THEN 1 ELSE 2 END, seen_at DESC LIMIT 1").pluck();
    this.knownIn = db.prepare('SELECT 1 FROM known_apps WHERE app_id = ? AND country = ?').pluck();
    this.snapshotOf = db.prepare('SELECT data FROM app_snapshots WHERE app_id = ? AND country = ?');
    this.upsertSnapshot = db.prepare(`
      INSERT INTO app_snapshots (app_id, country, checked_at, data) VALUES (?, ?, ?, ?)
      ON CONFLICT (app_id, country) DO UPDATE SET checked_at = excluded.checked_at, data = excluded.data`);
  }

  remember(row, country, now) {
    this.upsertKnown.run({
      app_id: row.app_id,
      country,
      name: row.name ?? null,
      developer: row.developer ?? null,
      icon: row.icon ?? null,
      seen_at: now,
    });
  }

  // Whether the store has shown the app in this storefront.
  isKnown(appId, country) {
    return this.knownIn.get(appId, country) === 1;
  }

  // The name the store showed for the app, US first, else the latest seen.
  knownName(appId) {
    return this.nameOf.get(appId) ?? undefined;
  }

  // The icon the store showed for the app, in `country` first.
  knownIcon(appId, country = 'US') {
    return this.iconOf.get(appId, country) ?? null;
  }

  snapshot(appId, country) {
    const row = this.snapshotOf.get(appId, country);
    return row ? JSON.parse(row.data) : null;
  }

  saveSnapshot(appId, country, data, now) {
    this.upsertSnapshot.run(appId, country, now, JSON.stringify(data));
  }
}
