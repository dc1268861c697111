// The statuses of a staged change and which operation may move it from which
// status to which. Every move gives the change a new revision (db/changes.js).
import { ToolError } from '../errors.js';

export const STATUSES = ['pending', 'applying', 'applied', 'partial', 'failed', 'conflict', 'reverting', 'reverted', 'discarded', 'expired'];

// operation -> { from: statuses it starts in, to: statuses it may leave behind }.
// "applying" and "reverting" are held while App Store Connect is written, so a
// crash or a lost answer leaves them for recover to settle from a read-back.
export const MOVES = {
  apply: { from: ['pending'], to: ['applying', 'conflict'] },
  retry: { from: ['failed', 'partial'], to: ['applying', 'conflict'] },
  settle_apply: { from: ['applying'], to: ['applied', 'partial', 'failed'] },
  refresh: { from: ['failed', 'conflict'], to: ['pending'] },
  undo: { from: ['applied', 'partial'], to: ['reverting'] },
  settle_undo: { from: ['reverting'], to: ['reverted', 'applied', 'partial'] },
  recover: { from: ['applying', 'reverting'], to: ['applied', 'partial', 'failed', 'reverted'] },
  discard: { from: ['pending', 'conflict'], to: ['discarded'] },
  expire: { from: ['pending'], to: ['expired'] },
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
};

export function mayStart(operation, status) {
  return MOVES[operation]?.from.includes(status) ?? false;
}

// Throws STATE_CONFLICT unless `operation` may move a change from `status` to `to`.
export function checkMove(operation, status, to) {
  const move = MOVES[operation];
  if (!move) throw new Error(`unknown operation ${operation}`);
  if (!move.from.includes(status)) {
    throw new ToolError('STATE_CONFLICT', `${REFUSALS[operation]} This change is ${status}.`, { hint: 'Reload the change to see where it stands.' });
  }
  if (to !== undefined && !move.to.includes(to)) throw new Error(`${operation} cannot move a change to ${to}`);
}
