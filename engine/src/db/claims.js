// Claims on listing fields (app, locale, field) while an operation writes them
// to App Store Connect. A claim names the process holding it and runs out
// unless renewed, so one left by a process that died stops counting.
export class ClaimStore {
  constructor(db) {
    this.byKey = db.prepare('SELECT * FROM change_write_claims WHERE app_id = ? AND locale = ? AND field = ?');
    this.put = db.prepare(`
      INSERT INTO change_write_claims (app_id, locale, field, change_id, holder, pid, expires_at)
      VALUES (@app_id, @locale, @field, @change_id, @holder, @pid, @expires_at)
      ON CONFLICT (app_id, locale, field) DO UPDATE SET change_id = excluded.change_id, holder = excluded.holder,
        pid = excluded.pid, expires_at = excluded.expires_at`);
    this.renewRows = db.prepare('UPDATE change_write_claims SET expires_at = ? WHERE holder = ?');
    this.dropRows = db.prepare('DELETE FROM change_write_claims WHERE holder = ?');
    this.ofChange = db.prepare('SELECT * FROM change_write_claims WHERE change_id = ?');
  }

  // Claims every field for `holder`, or none: the live claim of another holder
  // that stands in the way is returned instead. Run inside one transaction.
  take({ appId, locale, fields, changeId, holder, pid, expiresAt, isLive }) {
    for (const field of fields) {
      const row = this.byKey.get(appId, locale, field);
      if (row && row.holder !== holder && isLive(row)) return row;
    }
    for (const field of fields) {
      this.put.run({ app_id: appId, locale, field, change_id: changeId, holder, pid, expires_at: expiresAt });
    }
    return null;
  }

  renew(holder, expiresAt) {
    this.renewRows.run(expiresAt, holder);
  }

  drop(holder) {
    this.dropRows.run(holder);
  }

  forChange(changeId) {
    return this.ofChange.all(changeId);
  }
}
