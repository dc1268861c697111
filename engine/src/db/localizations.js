// Localisation drafts, one per app and locale, and each app's glossary. The
// draft's texts, checks and notes travel as one JSON record; its status and
// the id of the staged change made from it are columns, so a discarded change
// finds its draft.
function parse(row) {
  return row ? { app_id: row.app_id, locale: row.locale, status: row.status, change_id: row.change_id, created_at: row.created_at, updated_at: row.updated_at, record: JSON.parse(row.record) } : null;
}

export class LocalizationStore {
  constructor(db) {
    this.one = db.prepare('SELECT * FROM localization_drafts WHERE app_id = ? AND locale = ?');
    this.ofApp = db.prepare('SELECT * FROM localization_drafts WHERE app_id = ? ORDER BY created_at, locale');
    this.upsert = db.prepare(`
      INSERT INTO localization_drafts (app_id, locale, status, record, change_id, created_at, updated_at)
      VALUES (@app_id, @locale, @status, @record, @change_id, @now, @now)
      ON CONFLICT (app_id, locale) DO UPDATE SET status = excluded.status, record = excluded.record,
        change_id = excluded.change_id, updated_at = excluded.updated_at`);
    this.byChange = db.prepare('SELECT * FROM localization_drafts WHERE change_id = ?');
    this.glossaryGet = db.prepare('SELECT glossary FROM localization_glossaries WHERE app_id = ?');
    this.glossarySet = db.prepare(`
      INSERT INTO localization_glossaries (app_id, glossary, updated_at) VALUES (?, ?, ?)
      ON CONFLICT (app_id) DO UPDATE SET glossary = excluded.glossary, updated_at = excluded.updated_at`);
  }

  get(appId, locale) {
    return parse(this.one.get(appId, locale));
  }

  list(appId) {
    return this.ofApp.all(appId).map(parse);
  }

  save(appId, locale, { status, record, changeId = null, now }) {
    this.upsert.run({ app_id: appId, locale, status, record: JSON.stringify(record), change_id: changeId, now });
    return this.get(appId, locale);
  }

  // The drafts staged as this change, put back to "draft" once it is dropped.
  releaseChange(changeId, now) {
    for (const row of this.byChange.all(changeId).map(parse)) {
      this.save(row.app_id, row.locale, { status: row.status === 'staged' ? 'draft' : row.status, record: row.record, changeId: null, now });
    }
  }

  glossary(appId) {
    const row = this.glossaryGet.get(appId);
    return row ? JSON.parse(row.glossary) : { do_not_translate: [], terms: [] };
  }

  saveGlossary(appId, glossary, now) {
    this.glossarySet.run(appId, JSON.stringify(glossary), now);
  }
}
