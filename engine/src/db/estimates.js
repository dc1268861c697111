// A keyword's estimate per storefront and day (UTC): the first one worked out
// that day is the one every tool reports until the next day, whatever depth a
// caller asked for, and across restarts.

export class EstimateStore {
  constructor(db) {
    this.insert = db.prepare(`
      INSERT INTO keyword_estimates (keyword_norm, country, day, data, computed_at) VALUES (?, ?, ?, ?, ?)
      ON CONFLICT (keyword_norm, country, day) DO NOTHING`);
    this.dataOf = db.prepare('SELECT data FROM keyword_estimates WHERE keyword_norm = ? AND country = ? AND day = ?').pluck();
    this.prune = db.prepare('DELETE FROM keyword_estimates WHERE day < ?');
  }

  // undefined when none was worked out that day.
  of(keywordNorm, country, day) {
    const data = this.dataOf.get(keywordNorm, country, day);
    if (data === undefined) return undefined;
    try {
      return JSON.parse(data);
    } catch {
      return undefined;
    }
  }

  keep(keywordNorm, country, day, estimate, now) {
    this.insert.run(keywordNorm, country, day, JSON.stringify(estimate), now);
  }

  // Old days are of no use to anyone: estimates are never shown for a past day.
  forgetBefore(day) {
    this.prune.run(day);
  }
}
