// Tracked keywords and watched competitor apps, per app and storefront.

// Keywords compare without case and with runs of spaces folded into one.
export function normalizeKeyword(keyword) {
  return keyword.trim().replace(/\s+/gu, ' ').toLowerCase();
}

export class WatchListStore {
  constructor(db) {
    this.db = db;
    this.insertKeyword = db.prepare(`
      INSERT INTO watch_keywords (app_id, country, keyword, keyword_norm, added_at)
      VALUES (@app_id, @country, @keyword, @keyword_norm, @added_at)
      ON CONFLICT (app_id, country, keyword_norm) DO NOTHING`);
    this.deleteKeyword = db.prepare('DELETE FROM watch_keywords WHERE app_id = ? AND country = ? AND keyword_norm = ?');
    this.insertApp = db.prepare(`
      INSERT INTO watch_apps (app_id, country, added_at) VALUES (?, ?, ?)
      ON CONFLICT (app_id, country) DO NOTHING`);
    this.deleteApp = db.prepare('DELETE FROM watch_apps WHERE app_id = ? AND country = ?');
    this.allKeywords = db.prepare('SELECT app_id, country, keyword, keyword_norm, added_at FROM watch_keywords ORDER BY id');
    this.allApps = db.prepare(`
      SELECT w.app_id, w.country, w.added_at, k.name AS label
      FROM watch_apps w LEFT JOIN known_apps k ON k.app_id = w.app_id AND k.country = w.country
      ORDER BY w.id`);
    this.keywordRow = db.prepare('SELECT keyword FROM watch_keywords WHERE app_id = ? AND country = ? AND keyword_norm = ?');
  }

  addKeyword(appId, country, keyword, now) {
    const norm = normalizeKeyword(keyword);
    const info = this.insertKeyword.run({ app_id: appId, country, keyword: keyword.trim(), keyword_norm: norm, added_at: now });
    return info.changes === 1;
  }

  removeKeyword(appId, country, keyword) {
    return this.deleteKeyword.run(appId, country, normalizeKeyword(keyword)).changes > 0;
  }

  addApp(appId, country, now) {
    return this.insertApp.run(appId, country, now).changes === 1;
  }

  removeApp(appId, country) {
    return this.deleteApp.run(appId, country).changes > 0;
  }

  storedKeyword(appId, country, keyword) {
    return this.keywordRow.get(appId, country, normalizeKeyword(keyword))?.keyword ?? null;
  }

  keywords() {
    return this.allKeywords.all();
  }

  apps() {
    return this.allApps.all();
  }
}
