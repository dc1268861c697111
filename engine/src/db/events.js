// Changes found by syncs, kept for the screens that list them later.

export class SyncEventStore {
  constructor(db) {
    this.insert = db.prepare(`
      INSERT INTO sync_events (created_at, type, country, subject, app_id, detail)
      VALUES (@created_at, @type, @country, @subject, @app_id, @detail)`);
  }

  add(event, now) {
    this.insert.run({
      created_at: now,
      type: event.type,
      country: event.country,
      subject: event.subject,
      app_id: event.app_id ?? null,
      detail: JSON.stringify(event.detail ?? {}),
    });
  }
}
