// Where the store's search field suggested a keyword, per storefront: the place
// it had in the latest suggestions that showed it (1 = first).

export class HintStore {
  constructor(db) {
    this.upsert = db.prepare(`
      INSERT INTO keyword_hints (keyword_norm, country, rank, seed, seen_at) VALUES (@keyword_norm, @country, @rank, @seed, @seen_at)
      ON CONFLICT (keyword_norm, country) DO UPDATE SET rank = excluded.rank, seed = excluded.seed, seen_at = excluded.seen_at`);
    this.rankOf = db.prepare('SELECT rank FROM keyword_hints WHERE keyword_norm = ? AND country = ?').pluck();
  }

  note(keywordNorm, country, rank, seed, now) {
    this.upsert.run({ keyword_norm: keywordNorm, country, rank, seed, seen_at: now });
  }

  // undefined when the store was never seen suggesting it in this storefront.
  rank(keywordNorm, country) {
    return this.rankOf.get(keywordNorm, country) ?? undefined;
  }
}
