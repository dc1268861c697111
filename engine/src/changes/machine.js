// The statuses of a staged change and which operation may move it from which
// status to which. Every move gives the change a new revision (db/changes.js).
import { ToolError } from '../errors.js';

export const STATUSES = ['pending', 'applying', 'applied', 'partial', 'failed', 'conflict', 'reverting', 'reverted', 'discarded', 'expired'];

// operation -> status it starts in -> statuses it may leave behind.
// "applying" and "reverting" are held while App Store Connect is written, so a
// crash or a lost answer leaves them for recover to settle from a read-back.
// A retry of a partly written change stays partial when a field is in conflict:
// a change in conflict may be discarded, which would orphan what was written.
export const MOVES = {
  apply: { pending: ['applying', 'conflict'] },
  retry: { failed: ['applying', 'conflict'], partial: ['applying'] },
  settle_apply: { applying: ['applied', 'partial', 'failed'] },
  refresh: { failed: ['pending'], conflict: ['pending'] },
  undo: { applied: ['reverting'], partial: ['reverting'] },
  settle_undo: { reverting: ['reverted', 'applied', 'partial'] },
  recover: { applying: ['applied', 'partial', 'failed'], reverting: ['reverted', 'applied', 'partial'] },
  discard: { pending: ['discarded'], conflict: ['discarded'] },
  expire: { pending: ['expired'] },
};

// What the user reads when an operation doesn't fit the status.
const REFUSALS = {
  apply: 'Only a pending change can be applied.',
  retry: 'Only a failed or partly applied change can be retried.',
  refresh: 'Only a failed change or one in conflict can be refreshed.',
  undo: 'Only an applied or partly applied change can be undone.',
  recover: 'Only a change that is being applied or undone needs recovering.',
  discard: 'Only a pending change or one in conflict can be discarded; undo an applied change instead.',
  expire: 'Only a pending change can expire.',
  settle_apply: 'The change was settled elsewhere while Orvane was writing it.',
  settle_undo: 'The change was settled elsewhere while Orvane was undoing it.',
};

export function mayStart(operation, status) {
  return Object.hasOwn(MOVES[operation] ?? {}, status);
}

// Throws STATE_CONFLICT unless `operation` may move a change from `status` to `to`.
export function checkMove(operation, status, to) {
  const move = MOVES[operation];
  if (!move) throw new Error(`unknown operation ${operation}`);
  if (!Object.hasOwn(move, status)) {
    const refusal = REFUSALS[operation] ?? 'The change has moved on.';
    throw new ToolError('STATE_CONFLICT', `${refusal} This change is ${status}.`, { hint: 'Reload the change to see where it stands.' });
  }
  if (to !== undefined && !move[status].includes(to)) throw new Error(`${operation} cannot move a ${status} change to ${to}`);
}
