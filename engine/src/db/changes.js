// Staged changes: one row per proposal with its status and revision, the rest
// of the record as JSON, and a log line for every revision. Every move checks
// the stored status and revision in the same transaction that writes, so two
// callers (or two engine processes) can never both start the same write.
import { checkMove } from '../changes/machine.js';
import { ToolError } from '../errors.js';

function parse(row) {
  return row ? { ...row, record: JSON.parse(row.record) } : null;
}

export class ChangeStore {
  constructor(db) {
    this.insertRow = db.prepare(`
      INSERT INTO staged_changes (id, app_id, kind, status, revision, created_at, updated_at, expires_at, record)
      VALUES (@id, @app_id, @kind, @status, @revision, @created_at, @updated_at, @expires_at, @record)`);
    this.byId = db.prepare('SELECT * FROM staged_changes WHERE id = ?');
    this.recentAll = db.prepare('SELECT * FROM staged_changes ORDER BY created_at DESC, rowid DESC LIMIT ?');
    this.recentApp = db.prepare('SELECT * FROM staged_changes WHERE app_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?');
    this.updateRow = db.prepare(`
      UPDATE staged_changes SET status = @status, revision = @revision, updated_at = @updated_at, record = @record
      WHERE id = @id AND revision = @expected`);
    this.logRow = db.prepare('INSERT INTO staged_change_log (change_id, revision, status, operation, at) VALUES (?, ?, ?, ?, ?)');
    this.logOf = db.prepare('SELECT revision, status, operation, at FROM staged_change_log WHERE change_id = ? ORDER BY id');
    this.keywordGet = db.prepare('SELECT value, saved_at FROM private_keyword_fields WHERE app_id = ?');
    this.keywordSet = db.prepare(`
      INSERT INTO private_keyword_fields (app_id, value, saved_at) VALUES (?, ?, ?)
      ON CONFLICT (app_id) DO UPDATE SET value = excluded.value, saved_at = excluded.saved_at`);
    this.keywordClear = db.prepare('DELETE FROM private_keyword_fields WHERE app_id = ?');
  }

  create({ id, appId, kind, expiresAt, record, now }) {
    this.insertRow.run({ id, app_id: appId, kind, status: 'pending', revision: 1, created_at: now, updated_at: now, expires_at: expiresAt, record: JSON.stringify(record) });
    this.logRow.run(id, 1, 'pending', 'propose', now);
    return this.get(id);
  }

  get(id) {
    return parse(this.byId.get(id));
  }

  // Throws RESOURCE_NOT_FOUND for an id the engine never handed out.
  require(id) {
    const change = this.get(id);
    if (!change) throw new ToolError('RESOURCE_NOT_FOUND', `There is no staged change with the id "${String(id).slice(0, 80)}".`);
    return change;
  }

  recent({ appId = null, limit }) {
    return (appId === null ? this.recentAll.all(limit) : this.recentApp.all(appId, limit)).map(parse);
  }

  // Moves the change by `operation` to `to` with its new record. `revision` is
  // the revision the caller read: a change moved meanwhile is refused.
  move(id, { operation, to, revision, record, now }) {
    const current = this.require(id);
    checkMove(operation, current.status, to);
    if (revision !== undefined && current.revision !== revision) {
      throw new ToolError('STATE_CONFLICT', 'The change was updated while Orvane worked on it. Review it again.');
    }
    return this.#write(current, { status: to, record, operation, now });
  }

  // A new revision without a status change: new values or a new outcome.
  amend(id, { operation, revision, record, now }) {
    const current = this.require(id);
    if (current.revision !== revision) throw new ToolError('STATE_CONFLICT', 'The change was updated while Orvane worked on it. Review it again.');
    return this.#write(current, { status: current.status, record, operation, now });
  }

  // Progress inside one revision (which field is being written): what a
  // recovery needs, but nothing the user decided on.
  note(id, { revision, record, now }) {
    const current = this.require(id);
    if (current.revision !== revision) return false;
    this.updateRow.run({ id, status: current.status, revision, updated_at: now, record: JSON.stringify(record), expected: revision });
    return true;
  }

  #write(current, { status, record, operation, now }) {
    const revision = current.revision + 1;
    this.updateRow.run({ id: current.id, status, revision, updated_at: now, record: JSON.stringify(record), expected: current.revision });
    this.logRow.run(current.id, revision, status, operation, now);
    const moved = this.get(current.id);
    // Inside the same transaction: a run waiting on this change follows it.
    if (status !== current.status) this.onMove?.(moved, now);
    return moved;
  }

  log(id) {
    return this.logOf.all(id);
  }

  keywordField(appId) {
    return this.keywordGet.get(appId) ?? null;
  }

  // An empty text forgets the field.
  saveKeywordField(appId, value, now) {
    if (value === '') this.keywordClear.run(appId);
    else this.keywordSet.run(appId, value, now);
  }
}
