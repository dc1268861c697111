// Versioned schema, one step per version, tracked in PRAGMA user_version.
// Steps only ever add, so an older engine can still read a newer file.

export const MIGRATIONS = [
  {
    version: 1,
    up: `
      CREATE TABLE watch_keywords (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        keyword TEXT NOT NULL,
        keyword_norm TEXT NOT NULL,
        added_at TEXT NOT NULL,
        UNIQUE (app_id, country, keyword_norm)
      );
      CREATE TABLE watch_apps (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        added_at TEXT NOT NULL,
        UNIQUE (app_id, country)
      );
      CREATE TABLE rank_points (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        keyword_norm TEXT NOT NULL,
        checked_at TEXT NOT NULL,
        position INTEGER,
        results_checked INTEGER NOT NULL,
        top3 TEXT NOT NULL DEFAULT '[]'
      );
      CREATE INDEX rank_points_series ON rank_points (app_id, country, keyword_norm, checked_at);
      CREATE TABLE keyword_volumes (
        keyword_norm TEXT NOT NULL,
        country TEXT NOT NULL,
        score INTEGER NOT NULL,
        band TEXT NOT NULL,
        confidence TEXT NOT NULL,
        explanation TEXT NOT NULL,
        estimated_at TEXT NOT NULL,
        PRIMARY KEY (keyword_norm, country)
      );
      CREATE TABLE known_apps (
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        name TEXT,
        developer TEXT,
        icon TEXT,
        seen_at TEXT NOT NULL,
        PRIMARY KEY (app_id, country)
      );
      CREATE TABLE app_snapshots (
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        checked_at TEXT NOT NULL,
        data TEXT NOT NULL,
        PRIMARY KEY (app_id, country)
      );
      CREATE TABLE sync_events (
        id INTEGER PRIMARY KEY,
        created_at TEXT NOT NULL,
        type TEXT NOT NULL,
        country TEXT NOT NULL,
        subject TEXT NOT NULL,
        app_id INTEGER,
        detail TEXT NOT NULL DEFAULT '{}'
      );
      CREATE INDEX sync_events_created ON sync_events (created_at);
      CREATE TABLE workflow_notifications (
        id TEXT PRIMARY KEY,
        workflow_id TEXT,
        run_id TEXT,
        title TEXT NOT NULL,
        body TEXT NOT NULL,
        created_at TEXT NOT NULL,
        delivered_at TEXT
      );
      CREATE INDEX workflow_notifications_pending ON workflow_notifications (delivered_at, created_at);
    `,
  },
  {
    version: 2,
    up: `
      CREATE TABLE listing_versions (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        locale TEXT NOT NULL,
        recorded_at TEXT NOT NULL,
        phase TEXT NOT NULL,
        changed_fields TEXT NOT NULL DEFAULT '[]',
        fields TEXT NOT NULL,
        version_string TEXT
      );
      CREATE INDEX listing_versions_app ON listing_versions (app_id, locale, id);
      CREATE TABLE keyword_hints (
        keyword_norm TEXT NOT NULL,
        country TEXT NOT NULL,
        rank INTEGER NOT NULL,
        seed TEXT NOT NULL,
        seen_at TEXT NOT NULL,
        PRIMARY KEY (keyword_norm, country)
      );
    `,
  },
];

export const LATEST_VERSION = MIGRATIONS[MIGRATIONS.length - 1].version;

function userVersion(db) {
  return db.pragma('user_version', { simple: true });
}

// Safe to run from several processes at once: the version is read again under
// the write lock, so only one of them applies a step.
export function migrate(db) {
  const before = userVersion(db);
  if (before >= LATEST_VERSION) return { from: before, to: before };
  return db.transaction(() => {
    const from = userVersion(db);
    for (const step of MIGRATIONS) {
      if (step.version <= from) continue;
      db.exec(step.up);
      // PRAGMA takes no bound parameters; the value is our own integer constant.
      db.pragma(`user_version = ${Number(step.version)}`);
    }
    return { from, to: Math.max(from, LATEST_VERSION) };
  }).immediate();
}
