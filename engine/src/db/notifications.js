// The queue of notifications that finished workflows leave for the app to post.
// An item stays offered until its id is acknowledged.

export const NOTIFICATION_BATCH = 20;

export class NotificationStore {
  constructor(db) {
    this.db = db;
    this.insert = db.prepare(`
      INSERT INTO workflow_notifications (id, workflow_id, run_id, title, body, created_at)
      VALUES (@id, @workflow_id, @run_id, @title, @body, @created_at)
      ON CONFLICT (id) DO NOTHING`);
    this.pendingRows = db.prepare(`
      SELECT id, workflow_id, run_id, title, body, created_at FROM workflow_notifications
      WHERE delivered_at IS NULL AND created_at >= ?
      ORDER BY created_at, id LIMIT ?`);
    this.markOne = db.prepare('UPDATE workflow_notifications SET delivered_at = ? WHERE id = ? AND delivered_at IS NULL');
  }

  enqueue({ id, workflowId = null, runId = null, title, body = '' }, now) {
    this.insert.run({ id, workflow_id: workflowId, run_id: runId, title, body, created_at: now });
  }

  // Items older than `since` are no longer offered: a week-old reminder helps nobody.
  pending(since, limit = NOTIFICATION_BATCH) {
    return this.pendingRows.all(since, limit);
  }

  markDelivered(ids, now) {
    return ids.reduce((n, id) => n + this.markOne.run(now, id).changes, 0);
  }
}
