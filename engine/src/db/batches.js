// Change batches: the batch's own record (summary, refused items, the steps
// run on it) and its children, which are staged changes in their own table.
import { ToolError } from '../errors.js';

function parse(row) {
  return row ? { id: row.id, created_at: row.created_at, updated_at: row.updated_at, discarded: row.discarded === 1, record: JSON.parse(row.record) } : null;
}

export class BatchStore {
  constructor(db) {
    this.insertRow = db.prepare('INSERT INTO change_batches (id, created_at, updated_at, record) VALUES (?, ?, ?, ?)');
    this.insertChild = db.prepare('INSERT INTO change_batch_children (batch_id, position, change_id) VALUES (?, ?, ?)');
    this.byId = db.prepare('SELECT * FROM change_batches WHERE id = ?');
    this.childrenOf = db.prepare('SELECT change_id FROM change_batch_children WHERE batch_id = ? ORDER BY position');
    this.recentRows = db.prepare('SELECT * FROM change_batches ORDER BY created_at DESC, rowid DESC LIMIT ?');
    this.updateRow = db.prepare('UPDATE change_batches SET updated_at = ?, record = ? WHERE id = ?');
    this.discardRow = db.prepare('UPDATE change_batches SET discarded = 1, updated_at = ? WHERE id = ?');
  }

  create({ id, childIds, record, now }) {
    this.insertRow.run(id, now, now, JSON.stringify(record));
    childIds.forEach((changeId, position) => this.insertChild.run(id, position, changeId));
    return this.get(id);
  }

  get(id) {
    const batch = parse(this.byId.get(id));
    if (batch) batch.childIds = this.childrenOf.all(id).map((row) => row.change_id);
    return batch;
  }

  require(id) {
    const batch = this.get(id);
    if (!batch) throw new ToolError('RESOURCE_NOT_FOUND', `There is no change batch with the id "${String(id).slice(0, 80)}".`, { hint: 'List the recent batches to find it.' });
    return batch;
  }

  recent(limit) {
    return this.recentRows.all(limit).map((row) => this.get(row.id));
  }

  update(id, record, now) {
    this.updateRow.run(now, JSON.stringify(record), id);
  }

  markDiscarded(id, now) {
    this.discardRow.run(now, id);
  }
}
