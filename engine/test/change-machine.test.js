// The status machine of staged changes as a table: every operation tried from
// every status against the stored change, with the revision it leaves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import Database from 'better-sqlite3';
import { migrate } from '../src/db/migrations.js';
import { ChangeStore } from '../src/db/changes.js';
import { STATUSES } from '../src/changes/machine.js';
import { measure, overLimit } from '../src/changes/fields.js';

// status -> the operations it allows, and where each may lead.
const ALLOWED = {
  pending: { apply: ['applying', 'conflict'], discard: ['discarded'], expire: ['expired'] },
  applying: { settle_apply: ['applied', 'partial', 'failed'], recover: ['applied', 'partial', 'failed'] },
  applied: { undo: ['reverting'] },
  partial: { retry: ['applying'], undo: ['reverting'] },
  failed: { retry: ['applying', 'conflict'], refresh: ['pending'] },
  conflict: { refresh: ['pending'], discard: ['discarded'] },
  reverting: { settle_undo: ['reverted', 'applied', 'partial'], recover: ['reverted', 'applied', 'partial'] },
  reverted: {},
  discarded: {},
  expired: {},
};
const OPERATIONS = ['apply', 'retry', 'settle_apply', 'refresh', 'undo', 'settle_undo', 'recover', 'discard', 'expire'];

function freshStore() {
  const db = new Database(':memory:');
  migrate(db);
  return { db, changes: new ChangeStore(db) };
}

let serial = 0;
function changeIn({ db, changes }, status) {
  const id = `chg_${(serial += 1)}`;
  changes.create({ id, appId: 1, kind: 'listing', expiresAt: '2099-01-01T00:00:00.000Z', record: { rows: [] }, now: '2026-03-02T10:00:00.000Z' });
  db.prepare('UPDATE staged_changes SET status = ? WHERE id = ?').run(status, id);
  return id;
}

test('every operation from every status: allowed moves take a new revision, the others change nothing; no move lands elsewhere', () => {
  const store = freshStore();
  assert.deepEqual(Object.keys(ALLOWED), STATUSES);
  const move = (id, operation, to, marker) => store.changes.move(id, { operation, to, revision: 1, record: { rows: [], marker }, now: '2026-03-02T11:00:00.000Z' });
  for (const status of STATUSES) {
    for (const operation of OPERATIONS) {
      const targets = ALLOWED[status][operation] ?? [];
      const label = `${operation} from ${status}`;
      if (targets.length === 0) {
        const id = changeIn(store, status);
        assert.throws(() => move(id, operation, 'pending', label), (err) => err.code === 'STATE_CONFLICT' && err.message.endsWith(`This change is ${status}.`), label);
        const kept = store.changes.get(id);
        assert.deepEqual([kept.status, kept.revision, kept.record.marker], [status, 1, undefined], label);
        continue;
      }
      for (const to of targets) {
        const id = changeIn(store, status);
        const moved = move(id, operation, to, label);
        assert.deepEqual([moved.status, moved.revision, moved.record.marker], [to, 2, label], `${label} to ${to}`);
        assert.deepEqual(store.changes.log(id).at(-1), { revision: 2, status: to, operation, at: '2026-03-02T11:00:00.000Z' }, `${label} to ${to}`);
      }
      for (const to of STATUSES.filter((s) => !targets.includes(s))) {
        assert.throws(() => move(changeIn(store, status), operation, to, label), /cannot move/, `${label} to ${to}`);
      }
    }
  }
});

test('a stale revision is refused, progress is kept only within its revision', () => {
  const store = freshStore();
  const id = changeIn(store, 'pending');
  assert.throws(() => store.changes.move(id, { operation: 'apply', to: 'applied', revision: 1, record: {}, now: 'x' }), /cannot move a pending change to applied/);
  assert.throws(() => store.changes.move(id, { operation: 'discard', to: 'discarded', revision: 3, record: {}, now: 'x' }), (err) => err.code === 'STATE_CONFLICT');
  assert.throws(() => store.changes.move('chg_nope', { operation: 'discard', to: 'discarded', revision: 1, record: {}, now: 'x' }), (err) => err.code === 'RESOURCE_NOT_FOUND');
  // Progress inside a revision is saved only while the revision still holds.
  assert.equal(store.changes.note(id, { revision: 1, record: { step: 1 }, now: 'x' }), true);
  assert.equal(store.changes.note(id, { revision: 2, record: { step: 2 }, now: 'x' }), false);
  assert.deepEqual([store.changes.get(id).revision, store.changes.get(id).record], [1, { step: 1 }]);
  const amended = store.changes.amend(id, { operation: 'undo', revision: 1, record: { step: 3 }, now: 'x' });
  assert.deepEqual([amended.status, amended.revision], ['pending', 2], 'a new outcome is a new revision too');
});

test('field lengths count as App Store Connect counts them', () => {
  const cases = [
    ['keywords', 'a'.repeat(100), 100, false],
    ['keywords', 'ü'.repeat(50), 100, false],
    ['keywords', 'ü'.repeat(51), 102, true],
    ['keywords', '🏃'.repeat(25), 100, false],
    ['subtitle', '🏃'.repeat(30), 30, false],
    ['subtitle', 'e\u0301'.repeat(16), 32, true],
    ['name', 'x'.repeat(31), 31, true],
    ['promotional_text', 'x'.repeat(170), 170, false],
    ['description', 'x'.repeat(4001), 4001, true],
    ['support_url', `https://example.com/${'a'.repeat(235)}`, 255, false],
  ];
  for (const [field, text, length, over] of cases) {
    assert.equal(measure(field, text), length, `${field} ${length}`);
    assert.equal(overLimit(field, text) !== null, over, `${field} ${length}`);
  }
  assert.equal(overLimit('keywords', 'ü'.repeat(51)), "Keywords is 102 bytes, over App Store Connect's limit of 100 bytes.");
});
