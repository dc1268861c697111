// Proposed replies to customer reviews: staged from the review as App Store
// Connect holds it, sent only by the operations the user approves, and settled
// from what App Store Connect reads back. A reply that someone else changed in
// App Store Connect meanwhile is never overwritten nor deleted.
import { randomBytes } from 'node:crypto';
import { parseAppId } from '../config.js';
import { ToolError } from '../errors.js';
import { verifyOwnership } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import {
  REPLY_MAX, deleteReviewResponse, notConnected, readCustomerReview, sendReviewResponse,
} from '../integrations/asc-reviews.js';
import { claimFields, writeInFlight } from './claims.js';
import { checkMove } from './machine.js';
import {
  TTL_DAYS, amend, changeView, checkRevision, copyRecord, load, move, recoveryHint, same, settle,
} from './lifecycle.js';

const DAY_MS = 86_400_000;
const FIELD = 'response';
const LABEL = 'Reply';

function requireConnect(ctx, what) {
  if (!isConfigured(ctx.config.env, 'asc')) throw notConnected(what);
}

function characters(text) {
  let count = 0;
  for (const _ of text ?? '') count += 1;
  return count;
}

// Why a reply text can't be sent, or null.
function replyFault(text) {
  if (typeof text !== 'string' || text.trim() === '') return "The reply can't be empty.";
  const length = characters(text);
  if (length > REPLY_MAX) return `The reply is ${length} characters, over App Store Connect's limit of ${REPLY_MAX} characters.`;
  return null;
}

function quoted(text, max = 60) {
  if (text === null || text === undefined) return 'no reply';
  return `"${text.length > max ? `${text.slice(0, max - 1)}…` : text}"`;
}

function reviewView(review) {
  const out = { id: review.id };
  if (Number.isInteger(review.rating)) out.rating = review.rating;
  if (review.title) out.title = review.title;
  if (review.body) out.body = review.body;
  if (review.author) out.author = review.author;
  return out;
}

function warningsFor(before, after) {
  const warnings = [];
  if (typeof before === 'string') warnings.push('This review already has a reply from you; sending this one replaces it.');
  const fault = characters(after) > REPLY_MAX ? replyFault(after) : null;
  if (fault) warnings.push(`${fault} Shorten it before sending: App Store Connect won't take it.`);
  return warnings;
}

// The review as App Store Connect holds it now; null once it is gone.
async function currentReview(ctx, reviewId, signal) {
  try {
    return await readCustomerReview(ctx.config, reviewId, { signal });
  } catch (err) {
    if (err instanceof ToolError && err.code === 'RESOURCE_NOT_FOUND') return null;
    throw err;
  }
}

const GONE = 'The review is no longer in App Store Connect (it may have been removed), so the reply can no longer be sent.';

// ---- propose -------------------------------------------------------------------

export async function proposeReply(ctx, args, { signal }) {
  const appId = parseAppId(args.app_id);
  const reviewId = String(args.review_id ?? '').trim();
  if (reviewId === '') throw ToolError.validation('Give the App Store Connect id of the review in "review_id" (get_my_reviews lists them).');
  const reply = args.reply;
  if (typeof reply !== 'string' || reply.trim() === '') throw ToolError.validation("The reply can't be empty.");
  requireConnect(ctx, 'reply to reviews');

  const owner = await verifyOwnership(ctx.config, appId, { signal });
  if (!owner.owned) throw new ToolError('RESOURCE_NOT_FOUND', owner.message, { hint: 'Replies can only go to reviews of your own apps.' });
  const review = await readCustomerReview(ctx.config, reviewId, { signal });
  const before = review.response ? review.response.text : null;
  if (same(before, reply)) throw ToolError.validation('Your reply to this review already reads this way in App Store Connect, so there is nothing to send.');

  const now = ctx.now();
  const record = {
    app_name: owner.name ?? null,
    summary: args.summary?.trim() || null,
    review: reviewView(review),
    review_id: review.id,
    territory: review.territory,
    prior_response_id: review.response?.id ?? null,
    rows: [{ field: FIELD, label: LABEL, before, after: reply, max: REPLY_MAX, goes_live: 'after_processing', where: 'Ratings and Reviews' }],
    warnings: warningsFor(before, reply),
    fields: { [FIELD]: { status: 'pending' } },
  };
  const id = `chg_${randomBytes(8).toString('hex')}`;
  const change = await ctx.write(({ changes }) => changes.create({
    id, appId, kind: 'review_reply', record, now: now.toISOString(), expiresAt: new Date(now.getTime() + TTL_DAYS * DAY_MS).toISOString(),
  }), { signal });
  return changeView(change);
}

// ---- claims ----------------------------------------------------------------------

// One writer per review's reply at a time, in this engine and between engines.
async function claimed(ctx, change, expectedRevision, signal, work) {
  const claim = await claimFields(ctx, {
    appId: change.app_id, locale: `review:${change.record.review_id}`, fields: [FIELD], changeId: change.id, what: 'the reply to this review', signal,
  });
  try {
    const current = await load(ctx, change.id, signal);
    checkRevision(current, expectedRevision);
    return await work(current);
  } finally {
    await claim.release();
  }
}

// The text an apply sends: the proposed reply, or the user's edit of it.
function chosenText(change, fields, overrides = {}) {
  if (fields !== undefined) {
    if (fields.length === 0) throw ToolError.validation('"fields" names no row: choose the reply to send it.');
    const stray = fields.filter((field) => field !== FIELD);
    if (stray.length > 0) throw ToolError.validation(`"fields" names ${stray.map((f) => `"${String(f).slice(0, 40)}"`).join(', ')}, which this reply doesn't have.`);
  }
  const strayOverride = Object.keys(overrides).filter((field) => field !== FIELD);
  if (strayOverride.length > 0) throw ToolError.validation(`"overrides" has ${strayOverride.map((f) => `"${f.slice(0, 40)}"`).join(', ')}, which is not among the fields being applied.`);
  const text = Object.hasOwn(overrides, FIELD) ? overrides[FIELD] : change.record.rows[0].after;
  const fault = replyFault(text);
  if (fault) throw ToolError.validation(`${fault} Nothing was sent.`, 'Edit the reply, then send it again.');
  return text;
}

// ---- apply and retry ---------------------------------------------------------------

export async function applyReply(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('apply', change.status);
  checkRevision(change, args.expected_revision);
  requireConnect(ctx, 'reply to reviews');
  chosenText(change, args.fields, args.overrides);
  return claimed(ctx, change, args.expected_revision, signal, (current) => {
    checkMove('apply', current.status);
    return send(ctx, current, 'apply', chosenText(current, args.fields, args.overrides), signal);
  });
}

export async function retryReply(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('retry', change.status);
  checkRevision(change, args.expected_revision);
  requireConnect(ctx, 'reply to reviews');
  return claimed(ctx, change, args.expected_revision, signal, (current) => {
    checkMove('retry', current.status);
    return send(ctx, current, 'retry', chosenText(current), signal);
  });
}

// Sends once and tells what became of it: "written" (with the reply as read
// back when known), "refused", or "unknown" (only a later read-back can tell).
async function sendOnce(ctx, change, text, before) {
  try {
    // No call's signal: a write once sent runs until it is answered or times out.
    const sent = await sendReviewResponse(ctx.config, change.record.review_id, text);
    return { outcome: 'written', response: sent };
  } catch (err) {
    if (!(err instanceof ToolError)) return { outcome: 'unknown', error: `Sending the reply broke off (${err?.message ?? err}).` };
    if (err.code !== 'WRITE_OUTCOME_UNKNOWN') return { outcome: 'refused', error: err.message, code: err.code };
    if (!err.answered) return { outcome: 'unknown', error: err.message };
    let back;
    try {
      back = await currentReview(ctx, change.record.review_id);
    } catch (readErr) {
      return { outcome: 'unknown', error: `${err.message} Reading it back failed too: ${readErr?.message ?? readErr}` };
    }
    const live = back?.response?.text ?? null;
    if (same(live, text)) return { outcome: 'written', response: back.response };
    if (same(live, before)) return { outcome: 'refused', code: 'SERVICE_UNAVAILABLE', error: 'App Store Connect answered with a server error and did not save the reply. Try again later.' };
    return { outcome: 'refused', code: 'STATE_CONFLICT', error: `The review now has another reply in App Store Connect (${quoted(live)}); Orvane left it alone.` };
  }
}

async function send(ctx, change, operation, text, signal) {
  const row = change.record.rows[0];
  const review = await currentReview(ctx, change.record.review_id, signal);
  if (!review) {
    const record = copyRecord(change.record);
    if (change.status === 'pending') {
      record.expired_reason = `This proposal expired: ${GONE}`;
      await move(ctx, change, 'expire', 'expired', record, signal);
      throw new ToolError('STATE_CONFLICT', `${GONE} The proposal has expired.`);
    }
    record.result = { ...record.result, error: GONE };
    await amend(ctx, change, operation, record, signal);
    throw new ToolError('STATE_CONFLICT', GONE);
  }
  const live = review.response?.text ?? null;
  const record = copyRecord(change.record);
  if (operation === 'retry' && same(live, text)) {
    // An earlier attempt reported a failure but the reply is there.
    record.fields[FIELD] = { status: 'applied', written: text, response_id: review.response.id };
    record.applied_at ??= ctx.now().toISOString();
    record.result = { verified: true };
    const applying = await move(ctx, change, operation, 'applying', record, signal);
    return changeView(await settle(ctx, applying, 'settle_apply', 'applied', record));
  }
  if (!same(live, row.before)) {
    record.result = { conflicts: [{ field: FIELD, label: LABEL, expected: row.before, actual: live }] };
    record.fields[FIELD] = { status: 'conflict' };
    return changeView(await move(ctx, change, operation, 'conflict', record, signal));
  }

  record.rows = [{ ...row, after: text }];
  record.fields[FIELD] = { status: 'writing', written: text };
  delete record.result;
  // From here on the record follows App Store Connect, whatever the caller does.
  const current = await move(ctx, change, operation, 'applying', record, signal);
  ctx.writing.add(change.id);
  try {
    const sent = await sendOnce(ctx, change, text, row.before);
    if (sent.outcome === 'unknown') {
      record.fields[FIELD].error = sent.error;
      record.result = { error: recoveryHint(sent.error) };
      await amend(ctx, current, 'settle_apply', record);
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', record.result.error);
    }
    if (sent.outcome === 'refused') {
      record.fields[FIELD] = { status: 'failed', error: sent.error };
      record.result = { error: `App Store Connect didn't take the reply: ${sent.error}` };
      return changeView(await settle(ctx, current, 'settle_apply', 'failed', record));
    }
    record.fields[FIELD] = { status: 'applied', written: text, response_id: sent.response?.id ?? null };
    record.applied_at ??= ctx.now().toISOString();
    const result = {};
    try {
      const back = await currentReview(ctx, change.record.review_id);
      const seen = back?.response ?? null;
      if (seen?.id) record.fields[FIELD].response_id = seen.id;
      result.verified = same(seen?.text ?? null, text);
    } catch (err) {
      ctx.log(`could not read back the reply of change ${change.id}: ${err?.message ?? err}`);
      result.readback_error = `Orvane couldn't read App Store Connect back to check the reply: ${err?.message ?? err}`;
    }
    record.result = result;
    return changeView(await settle(ctx, current, 'settle_apply', 'applied', record));
  } finally {
    ctx.writing.delete(change.id);
  }
}

// ---- undo --------------------------------------------------------------------------

// Puts back what the review had before: no reply (the sent one is deleted) or
// the earlier reply, sent again.
export async function undoReply(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('undo', change.status);
  requireConnect(ctx, 'change your replies');
  return claimed(ctx, change, undefined, signal, (current) => {
    checkMove('undo', current.status);
    return undo(ctx, current, signal);
  });
}

async function undo(ctx, change, signal) {
  const row = change.record.rows[0];
  const state = change.record.fields[FIELD];
  const review = await currentReview(ctx, change.record.review_id, signal);
  const live = review?.response ?? null;
  const record = copyRecord(change.record);
  if (record.result) {
    delete record.result.undo_error;
    delete record.result.readback_error;
  }

  // Already as it was (or the review is gone, and its reply with it): nothing to send.
  if (!review || same(live?.text ?? null, row.before)) {
    record.fields[FIELD] = { status: 'reverted' };
    record.result = { ...record.result, reverted_at: ctx.now().toISOString() };
    const reverting = await move(ctx, change, 'undo', 'reverting', record, signal);
    return changeView(await settle(ctx, reverting, 'settle_undo', 'reverted', record));
  }
  if (!same(live?.text ?? null, state.written)) {
    const undoError = `Nothing was undone. The reply in App Store Connect now reads ${quoted(live?.text ?? null)}, not the one Orvane sent, so Orvane left it alone.`;
    record.result = { ...record.result, undo_error: undoError };
    await amend(ctx, change, 'undo', record, signal);
    throw new ToolError('STATE_CONFLICT', undoError, { hint: 'Check the reply in App Store Connect; change it there if it should go.' });
  }

  record.fields[FIELD] = { ...state, status: 'reverting' };
  const current = await move(ctx, change, 'undo', 'reverting', record, signal);
  ctx.writing.add(change.id);
  try {
    let outcome;
    let error = null;
    try {
      if (row.before === null) {
        await deleteReviewResponse(ctx.config, live.id);
      } else {
        await sendReviewResponse(ctx.config, change.record.review_id, row.before);
      }
      outcome = 'done';
    } catch (err) {
      error = err;
      outcome = err instanceof ToolError && err.code !== 'WRITE_OUTCOME_UNKNOWN' ? 'refused' : 'unknown';
      if (err instanceof ToolError && err.answered) outcome = 'check';
    }
    let back = null;
    let readError = null;
    if (outcome !== 'refused' && outcome !== 'unknown') {
      try {
        back = await currentReview(ctx, change.record.review_id);
      } catch (err) {
        readError = err;
      }
    }
    if (outcome === 'check') outcome = readError ? 'unknown' : same(back?.response?.text ?? null, row.before) ? 'done' : 'refused';

    if (outcome === 'unknown') {
      const text = error instanceof ToolError ? error.message : `The undo broke off (${error?.message ?? error}).`;
      record.result = { ...record.result, undo_error: recoveryHint(readError ? `${text} Reading it back failed too: ${readError.message ?? readError}` : text) };
      await amend(ctx, current, 'settle_undo', record);
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', record.result.undo_error);
    }
    if (outcome === 'refused') {
      const why = error?.message ?? 'App Store Connect answered with a server error and kept the reply.';
      record.fields[FIELD] = { ...state };
      record.result = { ...record.result, undo_error: `App Store Connect didn't take the undo: ${why}` };
      await settle(ctx, current, 'settle_undo', 'applied', record);
      throw new ToolError(error?.code ?? 'SERVICE_UNAVAILABLE', record.result.undo_error);
    }
    record.fields[FIELD] = { status: 'reverted' };
    record.result = { ...record.result, reverted_at: ctx.now().toISOString() };
    if (readError) {
      ctx.log(`could not read back the undo of change ${change.id}: ${readError?.message ?? readError}`);
      record.result.readback_error = `Orvane couldn't read App Store Connect back to check the undo: ${readError?.message ?? readError}`;
    }
    return changeView(await settle(ctx, current, 'settle_undo', 'reverted', record));
  } finally {
    ctx.writing.delete(change.id);
  }
}

// ---- recover and refresh -------------------------------------------------------------

// Settles a reply left "applying" or "reverting" from a read-back; sends nothing.
export async function recoverReply(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('recover', change.status);
  requireConnect(ctx, 'read the review');
  if (ctx.writing.has(change.id) || await writeInFlight(ctx, change.id, { signal })) {
    throw new ToolError('STATE_CONFLICT', 'Orvane is still sending this reply to App Store Connect. Check again when it has finished.');
  }
  const row = change.record.rows[0];
  const state = change.record.fields[FIELD];
  const review = await currentReview(ctx, change.record.review_id, signal);
  const live = review?.response ?? null;
  const record = copyRecord(change.record);
  if (change.status === 'applying') {
    if (review && same(live?.text ?? null, row.after)) {
      record.fields[FIELD] = { status: 'applied', written: row.after, response_id: live.id };
      record.applied_at ??= ctx.now().toISOString();
      record.result = { verified: true };
      return changeView(await move(ctx, change, 'recover', 'applied', record, signal));
    }
    const error = !review ? GONE
      : same(live?.text ?? null, row.before) ? 'The reply did not reach App Store Connect: the review still has its earlier reply.'
        : `The review now has another reply in App Store Connect (${quoted(live?.text ?? null)}).`;
    record.fields[FIELD] = { status: 'failed', error };
    record.result = { error: `Not sent: ${error}` };
    return changeView(await move(ctx, change, 'recover', 'failed', record, signal));
  }
  if (!review || same(live?.text ?? null, row.before)) {
    record.fields[FIELD] = { status: 'reverted' };
    record.result = { ...record.result, reverted_at: ctx.now().toISOString() };
    delete record.result.undo_error;
    return changeView(await move(ctx, change, 'recover', 'reverted', record, signal));
  }
  const ours = same(live.text, state.written);
  record.fields[FIELD] = { status: 'applied', written: state.written, response_id: ours ? live.id : state.response_id ?? null };
  record.result = {
    ...record.result,
    undo_error: ours
      ? 'The undo did not finish: your reply is still on the review. Undo again to take it back.'
      : `The undo did not finish: the review now has another reply in App Store Connect (${quoted(live.text)}); Orvane left it alone.`,
  };
  return changeView(await move(ctx, change, 'recover', 'applied', record, signal));
}

// Reads the review's reply again and makes a failed proposal, or one in conflict, pending.
export async function refreshReply(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('refresh', change.status);
  requireConnect(ctx, 'read the review');
  const review = await currentReview(ctx, change.record.review_id, signal);
  const record = copyRecord(change.record);
  delete record.result;
  record.fields[FIELD] = { status: 'pending' };
  if (!review) {
    const refreshed = await move(ctx, change, 'refresh', 'pending', record, signal);
    const expired = copyRecord(record);
    expired.expired_reason = `This proposal expired: ${GONE}`;
    return changeView(await move(ctx, refreshed, 'expire', 'expired', expired, signal));
  }
  const row = record.rows[0];
  row.before = review.response ? review.response.text : null;
  record.prior_response_id = review.response?.id ?? null;
  record.review = reviewView(review);
  record.warnings = warningsFor(row.before, row.after);
  if (same(row.before, row.after)) record.warnings.unshift('Your reply already reads this way in App Store Connect.');
  return changeView(await move(ctx, change, 'refresh', 'pending', record, signal));
}
