// Rank history of an app for a keyword, and the latest volume estimate per keyword.

export class RankStore {
  constructor(db) {
    this.db = db;
    this.insertPoint = db.prepare(`
      INSERT INTO rank_points (app_id, country, keyword_norm, checked_at, position, results_checked, top3)
      VALUES (@app_id, @country, @keyword_norm, @checked_at, @position, @results_checked, @top3)`);
    this.latest = db.prepare(`
      SELECT position, checked_at FROM rank_points
      WHERE app_id = ? AND country = ? AND keyword_norm = ?
      ORDER BY checked_at DESC, id DESC LIMIT 1`);
    this.recent = db.prepare(`
      SELECT checked_at, position, results_checked, top3 FROM rank_points
      WHERE app_id = ? AND country = ? AND keyword_norm = ?
      ORDER BY checked_at DESC, id DESC LIMIT ?`);
    this.upsertVolume = db.prepare(`
      INSERT INTO keyword_volumes (keyword_norm, country, score, band, confidence, explanation, estimated_at)
      VALUES (@keyword_norm, @country, @score, @band, @confidence, @explanation, @estimated_at)
      ON CONFLICT (keyword_norm, country) DO UPDATE SET
        score = excluded.score, band = excluded.band, confidence = excluded.confidence,
        explanation = excluded.explanation, estimated_at = excluded.estimated_at`);
    this.volumesOf = db.prepare('SELECT country, score, band, confidence, explanation FROM keyword_volumes WHERE keyword_norm = ? ORDER BY country');
  }

  addPoint({ appId, country, keywordNorm, checkedAt, position, resultsChecked, top3 }) {
    this.insertPoint.run({
      app_id: appId,
      country,
      keyword_norm: keywordNorm,
      checked_at: checkedAt,
      position: position ?? null,
      results_checked: resultsChecked,
      top3: JSON.stringify(top3 ?? []),
    });
  }

  // undefined: never checked; null: checked and not ranked.
  latestPosition(appId, country, keywordNorm) {
    const row = this.latest.get(appId, country, keywordNorm);
    return row ? row.position : undefined;
  }

  history(appId, country, keywordNorm, limit) {
    return this.recent.all(appId, country, keywordNorm, limit).reverse().map((row) => {
      const point = { ts: row.checked_at, results_checked: row.results_checked, top3: JSON.parse(row.top3) };
      if (row.position !== null) point.position = row.position;
      return point;
    });
  }

  setVolume(keywordNorm, country, volume, now) {
    this.upsertVolume.run({ keyword_norm: keywordNorm, country, ...volume, estimated_at: now });
  }

  volumes(keywordNorm) {
    const byCountry = {};
    for (const row of this.volumesOf.all(keywordNorm)) {
      byCountry[row.country] = { band: row.band, score: row.score, confidence: row.confidence, explanation: row.explanation };
    }
    return byCountry;
  }
}
