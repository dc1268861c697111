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
  {
    // Competitors: compact listing snapshots (a field is stored again only when
    // it changed), the changes found between them, chart sightings, the
    // new-competitor candidates with what they were found by, the product
    // profiles and the engine-wide settings.
    version: 3,
    up: `
      CREATE TABLE rival_snapshots (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        checked_at TEXT NOT NULL
      );
      CREATE INDEX rival_snapshots_app ON rival_snapshots (app_id, country, id);
      CREATE TABLE rival_values (
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        field TEXT NOT NULL,
        snapshot_id INTEGER NOT NULL,
        value TEXT NOT NULL,
        PRIMARY KEY (app_id, country, field, snapshot_id)
      );
      CREATE TABLE rival_changes (
        id INTEGER PRIMARY KEY,
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        field TEXT NOT NULL,
        ts TEXT NOT NULL,
        before TEXT NOT NULL,
        after TEXT NOT NULL,
        diff TEXT
      );
      CREATE INDEX rival_changes_country ON rival_changes (country, id);
      CREATE INDEX rival_changes_app ON rival_changes (app_id, country, id);
      CREATE TABLE chart_points (
        country TEXT NOT NULL,
        chart TEXT NOT NULL,
        genre INTEGER NOT NULL DEFAULT 0,
        app_id INTEGER NOT NULL,
        position INTEGER NOT NULL,
        seen_at TEXT NOT NULL
      );
      CREATE INDEX chart_points_app ON chart_points (app_id, country, seen_at);
      CREATE INDEX chart_points_chart ON chart_points (country, chart, genre, seen_at);
      CREATE TABLE rival_sightings (
        own_app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        source TEXT NOT NULL,
        app_id INTEGER NOT NULL,
        first_seen TEXT NOT NULL,
        last_seen TEXT NOT NULL,
        PRIMARY KEY (own_app_id, country, source, app_id)
      );
      CREATE TABLE rival_candidates (
        app_id INTEGER NOT NULL,
        country TEXT NOT NULL,
        own_app_id INTEGER NOT NULL,
        first_seen TEXT NOT NULL,
        last_seen TEXT NOT NULL,
        score INTEGER NOT NULL,
        data TEXT NOT NULL,
        state TEXT NOT NULL DEFAULT 'new',
        alerted_at TEXT,
        PRIMARY KEY (app_id, country)
      );
      CREATE TABLE product_profiles (
        app_id INTEGER PRIMARY KEY,
        profile TEXT NOT NULL,
        confirmed INTEGER NOT NULL DEFAULT 0,
        updated_at TEXT NOT NULL
      );
      CREATE TABLE engine_settings (
        key TEXT PRIMARY KEY,
        value TEXT NOT NULL,
        chosen_at TEXT NOT NULL,
        seq INTEGER NOT NULL DEFAULT 0
      );
    `,
  },
  {
    // Staged listing changes with their revision log, and the private keyword
    // field the user saved for listing checks.
    version: 4,
    up: `
      CREATE TABLE staged_changes (
        id TEXT PRIMARY KEY,
        app_id INTEGER NOT NULL,
        kind TEXT NOT NULL,
        status TEXT NOT NULL,
        revision INTEGER NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        expires_at TEXT NOT NULL,
        record TEXT NOT NULL
      );
      CREATE INDEX staged_changes_app ON staged_changes (app_id, created_at);
      CREATE TABLE staged_change_log (
        id INTEGER PRIMARY KEY,
        change_id TEXT NOT NULL,
        revision INTEGER NOT NULL,
        status TEXT NOT NULL,
        operation TEXT NOT NULL,
        at TEXT NOT NULL
      );
      CREATE INDEX staged_change_log_change ON staged_change_log (change_id, id);
      CREATE TABLE private_keyword_fields (
        app_id INTEGER PRIMARY KEY,
        value TEXT NOT NULL,
        saved_at TEXT NOT NULL
      );
    `,
  },
  {
    // Which operation is writing which listing field to App Store Connect now,
    // kept in the data folder's root database so that every engine sees it.
    version: 5,
    up: `
      CREATE TABLE change_write_claims (
        app_id INTEGER NOT NULL,
        locale TEXT NOT NULL,
        field TEXT NOT NULL,
        change_id TEXT NOT NULL,
        holder TEXT NOT NULL,
        pid INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        PRIMARY KEY (app_id, locale, field)
      );
      CREATE INDEX change_write_claims_change ON change_write_claims (change_id);
      CREATE INDEX change_write_claims_holder ON change_write_claims (holder);
    `,
  },
  {
    // Scheduled tasks and their runs. A run keeps a copy of the definition it
    // started with, its steps and log as JSON, and the lease of the process
    // advancing it (the server and the agent's tick share one database).
    version: 6,
    up: `
      CREATE TABLE workflows (
        id TEXT PRIMARY KEY,
        seq INTEGER NOT NULL,
        name TEXT NOT NULL,
        enabled INTEGER NOT NULL DEFAULT 0,
        builtin INTEGER NOT NULL DEFAULT 0,
        definition TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        next_run_at TEXT,
        last_event_check_at TEXT
      );
      CREATE TABLE workflow_runs (
        id TEXT PRIMARY KEY,
        workflow_id TEXT NOT NULL,
        status TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        finished_at TEXT,
        due_at TEXT,
        change_id TEXT,
        lease_owner TEXT,
        lease_until TEXT,
        record TEXT NOT NULL
      );
      CREATE INDEX workflow_runs_workflow ON workflow_runs (workflow_id, created_at);
      CREATE INDEX workflow_runs_status ON workflow_runs (status, due_at);
      CREATE INDEX workflow_runs_change ON workflow_runs (change_id);
    `,
  },
  {
    // One estimate per keyword, storefront and day, shared by every tool.
    version: 7,
    up: `
      CREATE TABLE keyword_estimates (
        keyword_norm TEXT NOT NULL,
        country TEXT NOT NULL,
        day TEXT NOT NULL,
        data TEXT NOT NULL,
        computed_at TEXT NOT NULL,
        PRIMARY KEY (keyword_norm, country, day)
      );
    `,
  },
  {
    // Listing history: a user-given name and where each version came from
    // (a reading, an import, the snapshot before an applied change), and the
    // daily product-page reports that the impact of a change is measured on.
    version: 8,
    up: `
      ALTER TABLE listing_versions ADD COLUMN name TEXT;
      ALTER TABLE listing_versions ADD COLUMN source TEXT NOT NULL DEFAULT 'sync';
      CREATE TABLE product_page_reports (
        app_id INTEGER NOT NULL,
        territory TEXT NOT NULL,
        day TEXT NOT NULL,
        impressions INTEGER,
        page_views INTEGER,
        downloads INTEGER,
        updated_at TEXT NOT NULL,
        PRIMARY KEY (app_id, territory, day)
      );
    `,
  },
  {
    // Change batches: one proposal of many listing changes (one staged change
    // per app and locale), the items refused at proposal, and its steps.
    version: 9,
    up: `
      CREATE TABLE change_batches (
        id TEXT PRIMARY KEY,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        discarded INTEGER NOT NULL DEFAULT 0,
        record TEXT NOT NULL
      );
      CREATE INDEX change_batches_created ON change_batches (created_at);
      CREATE TABLE change_batch_children (
        batch_id TEXT NOT NULL,
        position INTEGER NOT NULL,
        change_id TEXT NOT NULL UNIQUE,
        PRIMARY KEY (batch_id, position)
      );
    `,
  },
  {
    // Conversion analytics: Apple's daily report rows by territory, traffic
    // source and device; which report covered which day (and from which
    // instance, so a restatement wins over an older reading); the instances
    // already imported; and the outcome of the last sync per app.
    version: 10,
    up: `
      CREATE TABLE conversion_facts (
        app_id INTEGER NOT NULL,
        day TEXT NOT NULL,
        territory TEXT NOT NULL,
        source TEXT NOT NULL,
        device TEXT NOT NULL,
        impressions INTEGER,
        page_views INTEGER,
        first_time_downloads INTEGER,
        redownloads INTEGER,
        PRIMARY KEY (app_id, day, territory, source, device)
      ) WITHOUT ROWID;
      CREATE TABLE conversion_report_days (
        app_id INTEGER NOT NULL,
        day TEXT NOT NULL,
        report TEXT NOT NULL,
        instance_id TEXT NOT NULL,
        processing_date TEXT NOT NULL,
        imported_at TEXT NOT NULL,
        PRIMARY KEY (app_id, day, report)
      );
      CREATE TABLE conversion_instances (
        app_id INTEGER NOT NULL,
        instance_id TEXT NOT NULL,
        report TEXT NOT NULL,
        processing_date TEXT NOT NULL,
        imported_at TEXT NOT NULL,
        PRIMARY KEY (app_id, instance_id)
      );
      CREATE TABLE conversion_sync (
        app_id INTEGER PRIMARY KEY,
        synced_at TEXT NOT NULL,
        setup_required INTEGER NOT NULL,
        remaining_instances INTEGER NOT NULL,
        errors TEXT NOT NULL DEFAULT '[]'
      );
    `,
  },
  {
    // Localisation: one drafted listing per app and locale (its texts, checks
    // and the staged change made from it) and the glossary each draft keeps to.
    version: 11,
    up: `
      CREATE TABLE localization_drafts (
        app_id INTEGER NOT NULL,
        locale TEXT NOT NULL,
        status TEXT NOT NULL,
        record TEXT NOT NULL,
        change_id TEXT,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        PRIMARY KEY (app_id, locale)
      );
      CREATE INDEX localization_drafts_change ON localization_drafts (change_id);
      CREATE TABLE localization_glossaries (
        app_id INTEGER PRIMARY KEY,
        glossary TEXT NOT NULL,
        updated_at TEXT NOT NULL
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
