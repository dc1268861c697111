// Competitors as the syncs saw them. A snapshot is one row per app and sync;
// its field values are stored only when they differ from the app's previous
// snapshot, so an unchanged listing costs one small row per sync.

const DAY_MS = 86_400_000;
const SIGHTINGS_PER_STATEMENT = 10;

export class RivalStore {
  constructor(db) {
    this.db = db;
    this.latestValues = db.prepare(`
      SELECT v.field, v.value FROM rival_values v
      WHERE v.app_id = ? AND v.country = ? AND v.snapshot_id = (
        SELECT max(snapshot_id) FROM rival_values w WHERE w.app_id = v.app_id AND w.country = v.country AND w.field = v.field)`);
    this.insertSnapshot = db.prepare('INSERT INTO rival_snapshots (app_id, country, checked_at) VALUES (?, ?, ?)');
    this.insertValue = db.prepare('INSERT INTO rival_values (app_id, country, field, snapshot_id, value) VALUES (?, ?, ?, ?, ?)');
    this.insertChange = db.prepare(`
      INSERT INTO rival_changes (app_id, country, field, ts, before, after, diff)
      VALUES (@app_id, @country, @field, @ts, @before, @after, @diff)`);
    this.snapshotTimes = db.prepare('SELECT id, checked_at FROM rival_snapshots WHERE app_id = ? AND country = ? ORDER BY id');
    this.fieldSeries = db.prepare(`
      SELECT v.snapshot_id, s.checked_at, v.value FROM rival_values v JOIN rival_snapshots s ON s.id = v.snapshot_id
      WHERE v.app_id = ? AND v.country = ? AND v.field = ? ORDER BY v.snapshot_id`);
    this.fieldsLike = db.prepare(`
      SELECT DISTINCT field FROM rival_values WHERE app_id = ? AND country = ? AND field LIKE ? ESCAPE '\\'`);
    this.insertChart = db.prepare('INSERT INTO chart_points (country, chart, genre, app_id, position, seen_at) VALUES (?, ?, ?, ?, ?, ?)');
    this.lastChartTime = db.prepare('SELECT max(seen_at) FROM chart_points WHERE country = ? AND chart = ? AND genre = ? AND seen_at < ?').pluck();
    this.chartAt = db.prepare('SELECT app_id, position FROM chart_points WHERE country = ? AND chart = ? AND genre = ? AND seen_at = ?');
    this.chartsOfApp = db.prepare(`
      SELECT chart, genre, position, seen_at FROM chart_points WHERE app_id = ? AND country = ? AND seen_at >= ? ORDER BY seen_at, chart, genre`);
    this.pruneCharts = db.prepare('DELETE FROM chart_points WHERE seen_at < ?');
    this.latestReadings = db.prepare('SELECT country, max(seen_at) AS seen_at FROM chart_points WHERE chart = ? AND genre = ? GROUP BY country');
    this.sightingsOf = db.prepare('SELECT app_id, first_seen FROM rival_sightings WHERE own_app_id = ? AND country = ? AND source = ?').raw();
    // Upserts of 1 to SIGHTINGS_PER_STATEMENT sightings, by count, made on first use.
    this.upsertSightings = [];
    this.candidateRow = db.prepare('SELECT * FROM rival_candidates WHERE app_id = ? AND country = ?');
    this.upsertCandidate = db.prepare(`
      INSERT INTO rival_candidates (app_id, country, own_app_id, first_seen, last_seen, score, data, state)
      VALUES (@app_id, @country, @own_app_id, @first_seen, @last_seen, @score, @data, 'new')
      ON CONFLICT (app_id, country) DO UPDATE SET
        own_app_id = excluded.own_app_id, last_seen = excluded.last_seen, score = excluded.score, data = excluded.data`);
    this.markAlerted = db.prepare('UPDATE rival_candidates SET alerted_at = ? WHERE app_id = ? AND country = ?');
    this.openCandidates = db.prepare(`
      SELECT * FROM rival_candidates WHERE country = ? AND state = 'new' ORDER BY score DESC, first_seen DESC, app_id LIMIT ?`);
    this.setState = db.prepare(`
      INSERT INTO rival_candidates (app_id, country, own_app_id, first_seen, last_seen, score, data, state)
      VALUES (@app_id, @country, 0, @now, @now, 0, '{}', @state)
      ON CONFLICT (app_id, country) DO UPDATE SET state = excluded.state`);
  }

  // Field -> value of the app's latest snapshot, over every field ever stored.
  latest(appId, country) {
    const out = {};
    for (const row of this.latestValues.all(appId, country)) out[row.field] = JSON.parse(row.value);
    return out;
  }

  // Stores a snapshot of `values` (field -> JSON value) and returns the fields
  // whose values differ from the previous snapshot, with both values. The first
  // snapshot of an app reports nothing: there is nothing to differ from.
  snapshot(appId, country, values, now, previous = this.latest(appId, country)) {
    const first = Object.keys(previous).length === 0;
    const id = Number(this.insertSnapshot.run(appId, country, now).lastInsertRowid);
    const changed = [];
    for (const [field, value] of Object.entries(values)) {
      if (value === undefined) continue;
      const text = JSON.stringify(value);
      const had = Object.hasOwn(previous, field);
      if (had && JSON.stringify(previous[field]) === text) continue;
      this.insertValue.run(appId, country, field, id, text);
      if (!first) changed.push({ field, before: had ? previous[field] : null, after: value });
    }
    return { snapshotId: id, changed };
  }

  addChange(change) {
    const info = this.insertChange.run({
      app_id: change.app_id,
      country: change.country,
      field: change.field,
      ts: change.ts,
      before: JSON.stringify(change.before ?? null),
      after: JSON.stringify(change.after ?? null),
      diff: change.diff ? JSON.stringify(change.diff) : null,
    });
    return Number(info.lastInsertRowid);
  }

  // Newest first. `fields`, `appId` and `since` narrow the list when given.
  changes({ country, appId = null, fields = null, since = null, limit }) {
    const where = ['country = ?'];
    const params = [country];
    if (appId !== null) { where.push('app_id = ?'); params.push(appId); }
    if (since !== null) { where.push('ts >= ?'); params.push(since); }
    if (fields && fields.length > 0) { where.push(`field IN (${fields.map(() => '?').join(', ')})`); params.push(...fields); }
    params.push(limit);
    // Only placeholders are added to the text; every value is bound.
    const sql = `SELECT * FROM rival_changes WHERE ${where.join(' AND ')} ORDER BY ts DESC, id DESC LIMIT ?`;
    return this.db.prepare(sql).all(...params).map((row) => ({
      id: row.id,
      app_id: row.app_id,
      country: row.country,
      field: row.field,
      ts: row.ts,
      before: JSON.parse(row.before),
      after: JSON.parse(row.after),
      diff: row.diff ? JSON.parse(row.diff) : undefined,
    }));
  }

  // [{ts, value}] of one field at every snapshot, oldest first: a value holds
  // from the snapshot that stored it until the next one that did.
  series(appId, country, field) {
    const times = this.snapshotTimes.all(appId, country);
    const stored = this.fieldSeries.all(appId, country, field);
    const out = [];
    let j = 0;
    let value;
    for (const snap of times) {
      while (j < stored.length && stored[j].snapshot_id <= snap.id) value = JSON.parse(stored[j++].value);
      if (value !== undefined) out.push({ ts: snap.checked_at, value });
    }
    return out;
  }

  fieldsWithPrefix(appId, country, prefix) {
    const pattern = `${prefix.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
    return this.fieldsLike.all(appId, country, pattern).map((row) => row.field);
  }

  // One chart reading: the rows in chart order. Returns the previous reading's
  // positions by app id (empty on the first reading of that chart).
  recordChart(country, chart, genre, rows, now) {
    const before = this.lastChartTime.get(country, chart, genre, now);
    const previous = new Map(before ? this.chartAt.all(country, chart, genre, before).map((r) => [r.app_id, r.position]) : []);
    for (const row of rows) this.insertChart.run(country, chart, genre, row.app_id, row.position, now);
    this.pruneCharts.run(new Date(Date.parse(now) - 60 * DAY_MS).toISOString());
    return { previous, firstReading: !before };
  }

  // The latest saved reading of one chart in every storefront that has one:
  // country -> {seenAt, positions: app id -> place}.
  latestCharts(chart, genre) {
    const out = new Map();
    for (const { country, seen_at: seenAt } of this.latestReadings.all(chart, genre)) {
      const positions = new Map();
      for (const row of this.chartAt.all(country, chart, genre, seenAt)) if (!positions.has(row.app_id)) positions.set(row.app_id, row.position);
      out.set(country, { seenAt, positions });
    }
    return out;
  }

  chartAppearances(appId, country, since) {
    return this.chartsOfApp.all(appId, country, since);
  }

  // Notes that the apps `appIds` were seen by `source` (e.g. "keyword:step
  // counter", "similar") for an own app. Returns the ids new there, or null
  // when the source had never been read: a first reading only sets the
  // baseline. New means first seen at `now`, so a second sighting at the same
  // moment (one answer listing an app twice) is new too. A sync sights a
  // keyword's top ten for each of its keywords: they are read in one query
  // and written in one statement, which cost less than a statement for each
  // app returning its first time.
  sightAll(ownAppId, country, source, appIds, now) {
    const before = new Map(this.sightingsOf.all(ownAppId, country, source));
    for (let i = 0; i < appIds.length; i += SIGHTINGS_PER_STATEMENT) {
      const chunk = appIds.slice(i, i + SIGHTINGS_PER_STATEMENT);
      const values = [];
      for (const appId of chunk) values.push(ownAppId, country, source, appId, now, now);
      this.#upsertSightings(chunk.length).run(values);
    }
    if (before.size === 0) return null;
    const fresh = new Set();
    for (const appId of appIds) {
      const firstSeen = before.get(appId);
      if (firstSeen === undefined || firstSeen === now) fresh.add(appId);
    }
    return fresh;
  }

  #upsertSightings(count) {
    this.upsertSightings[count] ??= this.db.prepare(`
      INSERT INTO rival_sightings (own_app_id, country, source, app_id, first_seen, last_seen)
      VALUES ${Array.from({ length: count }, () => '(?, ?, ?, ?, ?, ?)').join(', ')}
      ON CONFLICT (own_app_id, country, source, app_id) DO UPDATE SET last_seen = excluded.last_seen`);
    return this.upsertSightings[count];
  }

  candidate(appId, country) {
    const row = this.candidateRow.get(appId, country);
    return row ? { ...row, data: JSON.parse(row.data) } : null;
  }

  saveCandidate({ app_id, country, own_app_id, score, data, now }) {
    const before = this.candidate(app_id, country);
    this.upsertCandidate.run({ app_id, country, own_app_id, first_seen: before?.first_seen ?? now, last_seen: now, score, data: JSON.stringify(data) });
    return { ...this.candidate(app_id, country), isNew: before === null };
  }

  alerted(appId, country, now) {
    this.markAlerted.run(now, appId, country);
  }

  open(country, limit) {
    return this.openCandidates.all(country, limit).map((row) => ({ ...row, data: JSON.parse(row.data) }));
  }

  // "dismissed" or "watched": never listed again.
  close(appId, country, state, now) {
    this.setState.run({ app_id: appId, country, state, now });
  }
}

// The product profile of an own app, as its owner described it.
export class ProfileStore {
  constructor(db) {
    this.get = db.prepare('SELECT profile, confirmed, updated_at FROM product_profiles WHERE app_id = ?');
    this.put = db.prepare(`
      INSERT INTO product_profiles (app_id, profile, confirmed, updated_at) VALUES (?, ?, ?, ?)
      ON CONFLICT (app_id) DO UPDATE SET profile = excluded.profile, confirmed = excluded.confirmed, updated_at = excluded.updated_at`);
  }

  read(appId) {
    const row = this.get.get(appId);
    return row ? { profile: JSON.parse(row.profile), confirmed: row.confirmed === 1, updated_at: row.updated_at } : null;
  }

  save(appId, profile, confirmed, now) {
    this.put.run(appId, JSON.stringify(profile), confirmed ? 1 : 0, now);
  }
}

// Engine-wide settings. Each write carries the order of the user's choice
// (when it was chosen, then a sequence number); a write older than the stored
// one changes nothing, so calls that overtake each other still leave the last
// choice in place.
export class SettingsStore {
  constructor(db) {
    this.get = db.prepare('SELECT value, chosen_at, seq FROM engine_settings WHERE key = ?');
    this.put = db.prepare(`
      INSERT INTO engine_settings (key, value, chosen_at, seq) VALUES (?, ?, ?, ?)
      ON CONFLICT (key) DO UPDATE SET value = excluded.value, chosen_at = excluded.chosen_at, seq = excluded.seq`);
  }

  read(key) {
    const row = this.get.get(key);
    return row ? { value: JSON.parse(row.value), chosen_at: row.chosen_at, seq: row.seq } : null;
  }

  // Returns whether the write took effect. A stored order dated after `latest`
  // (the future, written before such dates were refused) outranks nothing.
  write(key, value, { chosenAt, seq, latest }) {
    const stored = this.get.get(key);
    const trusted = stored && !(latest && stored.chosen_at > latest);
    if (trusted && (stored.chosen_at > chosenAt || (stored.chosen_at === chosenAt && stored.seq > seq))) return false;
    this.put.run(key, JSON.stringify(value), chosenAt, seq);
    return true;
  }
}
