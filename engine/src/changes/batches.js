// Change batches: many listing changes proposed at once, one staged change
// (a child) per app and locale. The children follow the staged-change
// lifecycle on their own; a batch step (apply, retry, undo) walks them one by
// one and stops before the next write when cancelled. The batch's status is
// worked out from its children every time it is read, so it always tells what
// App Store Connect was really sent.
import { randomBytes } from 'node:crypto';
import { readListing, EDITABLE_STATES } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import { parseAppId } from '../config.js';
import { ToolError, isAbort, toToolError } from '../errors.js';
import { FIELDS, REQUIRED_FIELDS, overLimit, goesLive, LOCALE_NAMES } from './fields.js';
import {
  TTL_DAYS, changeView, targetFor, entryOf, whereOf, editableVersionString, expireIfDue, limitWarnings,
  applyChange, retryChange, undoChange, recoverChange,
  addLanguages, localeName, KINDS,
} from './lifecycle.js';
import { checkMove } from './machine.js';

const DAY_MS = 86_400_000;
const same = (a, b) => (a ?? '') === (b ?? '');

// ---- the status machine ------------------------------------------------------

export const BATCH_STATUSES = ['pending', 'applying', 'applied', 'partial', 'failed', 'conflict', 'cancelled', 'reverting', 'reverted', 'discarded', 'expired'];

// The status of a batch from its children's statuses. `stopped`: the last step
// was cancelled before it was through.
export function batchStatus(childStatuses, { discarded = false, stopped = false } = {}) {
  if (discarded) return 'discarded';
  if (childStatuses.includes('applying')) return 'applying';
  if (childStatuses.includes('reverting')) return 'reverting';
  const open = childStatuses.filter((s) => s !== 'discarded' && s !== 'expired');
  if (open.length === 0) {
    if (childStatuses.length === 0) return 'pending';
    return childStatuses.every((s) => s === 'discarded') ? 'discarded' : 'expired';
  }
  if (open.every((s) => s === 'pending')) return 'pending';
  // A stopped step that left something unwritten; retry writes the rest.
  if (stopped && open.some((s) => s === 'pending' || s === 'failed' || s === 'partial')) return 'cancelled';
  const written = open.some((s) => s === 'applied' || s === 'partial');
  if (written) return open.every((s) => s === 'applied') ? 'applied' : 'partial';
  // Nothing is in App Store Connect any more: what was written was put back.
  if (open.includes('reverted')) return 'reverted';
  if (open.every((s) => s === 'conflict')) return 'conflict';
  return 'failed';
}

// step -> batch statuses it may start from, and the child statuses it acts on.
export const STEPS = {
  apply: { from: ['pending'], acts: ['pending'] },
  retry: { from: ['partial', 'failed', 'cancelled'], acts: ['pending', 'failed', 'partial'] },
  undo: { from: ['applied', 'partial', 'cancelled'], acts: ['applied', 'partial'] },
  discard: { from: ['pending', 'conflict', 'failed', 'cancelled', 'expired'], acts: ['pending', 'conflict'] },
};

const REFUSALS = {
  apply: 'Only a pending batch can be applied.',
  retry: 'Only a batch that failed, partly applied or was stopped can be retried.',
  undo: 'Only an applied, partly applied or stopped batch can be undone.',
  discard: 'Only a batch with nothing written to App Store Connect can be discarded; undo it instead.',
};

export function checkStep(step, status) {
  if (STEPS[step].from.includes(status)) return;
  const running = status === 'applying' || status === 'reverting';
  throw new ToolError('STATE_CONFLICT', `${REFUSALS[step]} This batch is ${status}.`, {
    hint: running ? 'Wait for the running step to finish, or cancel it.' : 'Reload the batch to see where it stands.',
  });
}

// ---- the view ----------------------------------------------------------------

// A field's status within a child, as the app reads it.
export function fieldStatus(child, field) {
  if (['pending', 'expired', 'discarded', 'reverted', 'applying', 'reverting'].includes(child.status)) return child.status;
  const own = child.result?.fields?.[field]?.status;
  if (own) return own;
  if (child.result?.conflicts?.some((c) => c.field === field)) return 'conflict';
  if (child.status === 'applied') return 'applied';
  if (child.status === 'conflict') return 'skipped';
  return 'failed';
}

function childView(change, stepErrors) {
  const view = changeView(change);
  if (view.result?.fields) {
    // A field being written is "applying" to the reader, as its change is.
    for (const state of Object.values(view.result.fields)) if (state.status === 'writing') state.status = 'applying';
  }
  const stepError = stepErrors?.[change.id];
  if (stepError) {
    view.result = { ...(view.result ?? {}) };
    view.result.error ??= stepError;
  }
  return view;
}

function countBy(values) {
  const counts = {};
  for (const value of values) counts[value] = (counts[value] ?? 0) + 1;
  return counts;
}

function plural(n, word) {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

function batchNextStep(status, children) {
  switch (status) {
    case 'pending':
      return children.length === 0
        ? 'Nothing here can be applied: every item was refused. Fix the items and propose again.'
        : 'Review the changes, then apply them. Nothing is written to App Store Connect until you do.';
    case 'applying':
      return 'Orvane is writing this batch to App Store Connect.';
    case 'reverting':
      return 'Orvane is putting the earlier values back in App Store Connect.';
    case 'applied':
      return children.some((c) => c.record.rows.some((row) => row.goes_live !== 'now'))
        ? 'Saved in App Store Connect. Submit the version being prepared for review to make the changes public.'
        : 'Live on the App Store now.';
    case 'partial':
      return 'Some changes were saved and some were not: retry the ones that failed, or undo the saved ones.';
    case 'failed':
      return 'Nothing was changed in App Store Connect. Retry, or propose the changes again.';
    case 'conflict':
      return 'App Store Connect changed since this batch was proposed: propose the changes again to compare.';
    case 'cancelled':
      return 'Stopped before every change was written: retry to write the rest, or undo what was saved.';
    case 'reverted':
      return 'The earlier values are back in App Store Connect.';
    case 'discarded':
      return 'Discarded: nothing was written to App Store Connect.';
    case 'expired':
      return `This batch expired after ${TTL_DAYS} days without a decision. Propose the changes again.`;
    default:
      return '';
  }
}

export function batchView(batch, children, { limit = Infinity } = {}) {
  const step = batch.record.last_step ?? null;
  const status = batchStatus(children.map((c) => c.status), { discarded: batch.discarded, stopped: step?.cancelled === true });
  const views = children.map((c) => childView(c, step?.errors));
  const fieldStatuses = views.flatMap((v) => v.rows.map((row) => fieldStatus(v, row.field)));
  const view = { id: batch.id, status, created_at: batch.created_at, updated_at: batch.updated_at };
  if (batch.record.summary) view.summary = batch.record.summary;
  view.item_count = children.length;
  view.counts = countBy(children.map((c) => c.status));
  view.field_counts = countBy(fieldStatuses);
  view.next_step = batchNextStep(status, children);
  view.changes = views.slice(0, limit);
  if (views.length > view.changes.length) view.changes_total = views.length;
  view.rejected = batch.record.rejected.map((r) => ({ ...r }));
  view.warnings = [...batch.record.warnings];
  if (step) {
    view.last_step = { operation: step.operation, batch_id: step.batch_id, started_at: step.started_at, finished_at: step.finished_at ?? null, cancelled: step.cancelled === true };
  }
  return view;
}

// The batch and its children as they stand, pending children past their time expired.
function readBatch(tables, id, now) {
  const batch = tables.changeBatches.require(id);
  const children = batch.childIds.map((childId) => expireIfDue(tables.changes, tables.changes.require(childId), now));
  return { batch, children };
}

export async function getBatch(ctx, id, { limit, signal } = {}) {
  const now = ctx.now();
  const { batch, children } = await ctx.write((tables) => readBatch(tables, id, now), { signal });
  return batchView(batch, children, { limit });
}

export async function listBatches(ctx, { limit }, { signal } = {}) {
  const now = ctx.now();
  const found = await ctx.write((tables) => tables.changeBatches.recent(limit).map((b) => readBatch(tables, b.id, now)), { signal });
  return found.map(({ batch, children }) => batchView(batch, children));
}

// ---- propose -----------------------------------------------------------------

// The rows of one item against what App Store Connect holds, and why the
// fields it can't stage were refused.
function stageItem(raw, locale, fields) {
  const rows = [];
  const refusals = [];
  const unchanged = [];
  let needsVersion = false;
  for (const [field, value] of Object.entries(fields)) {
    const spec = FIELDS[field];
    if (!spec) {
      refusals.push(`"${field.slice(0, 40)}" is not a listing field.`);
      continue;
    }
    if (REQUIRED_FIELDS.has(field) && (value ?? '').trim() === '') {
      refusals.push(`${spec.label} can't be empty in App Store Connect.`);
      continue;
    }
    // Keywords count in UTF-8 bytes, the rest in characters, as App Store Connect counts them.
    const tooLong = overLimit(field, value);
    if (tooLong) {
      refusals.push(tooLong);
      continue;
    }
    const target = targetFor(raw, field);
    if (!target) {
      needsVersion = true;
      refusals.push(`${spec.label} changes only with a new version, and no version is being prepared in App Store Connect. Create the next version first.`);
      continue;
    }
    const entry = entryOf(raw, target);
    if (!entry.localizations[locale]) {
      // A language the listing lacks is added to the entry being prepared,
      // promotional text included: a live version takes no new language.
      const prepared = (spec.level === 'info' ? raw.appInfos : raw.versions).find((e) => EDITABLE_STATES.has(e.state));
      if (!prepared) {
        needsVersion = true;
        refusals.push(`${localeName(locale)} (${locale}) is a new language, which only a new version can add. Create the next version first.`);
        continue;
      }
      if (value === null || value === '') continue;
      rows.push({ field, label: spec.label, before: null, after: value, max: spec.max, goes_live: 'after_review', where: `${whereOf(prepared, spec.level)}, new language`,
        target: { level: spec.level, entry_id: prepared.id }, new_language: true });
      continue;
    }
    const before = entry.localizations[locale][spec.attr] ?? null;
    if (same(before, value)) {
      unchanged.push(spec.label);
      continue;
    }
    rows.push({ field, label: spec.label, before, after: value, max: spec.max, goes_live: goesLive(field), where: whereOf(entry, target.level), target });
  }
  // App Store Connect adds a language to App Information only with the app's name in it.
  const addedInfo = rows.filter((row) => row.new_language && row.target.level === 'info');
  if (addedInfo.length > 0 && !addedInfo.some((row) => row.field === 'name')) {
    refusals.push(`Adding ${localeName(locale)} (${locale}) to App Information needs the app's name in that language too, so ${addedInfo.map((row) => row.label).join(', ')} ${addedInfo.length === 1 ? 'was' : 'were'} left out.`);
    return { rows: rows.filter((row) => !addedInfo.includes(row)), refusals, unchanged, needsVersion };
  }
  return { rows, refusals, unchanged, needsVersion };
}

async function readApp(ctx, appId, signal) {
  try {
    return { raw: await readListing(ctx.config, appId, { signal }) };
  } catch (err) {
    if (signal?.aborted) throw err;
    return { error: toToolError(err) };
  }
}

export async function proposeBatch(ctx, args, { signal }) {
  if (!isConfigured(ctx.config.env, 'asc')) {
    throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
  }
  if (args.items.length === 0) throw ToolError.validation('There is nothing to propose: no field was changed.', 'Edit a field, then review again.');
  const listings = new Map();
  const staged = [];
  const rejected = [];
  const warnings = [];
  const seen = new Set();
  let readError = null;
  for (const item of args.items) {
    const locale = item.locale.trim();
    if (locale === '') {
      rejected.push({ app_id: String(item.app_id), error: 'The item names no locale.', needs_version: false });
      continue;
    }
    let appId;
    try {
      appId = parseAppId(item.app_id);
    } catch (err) {
      rejected.push({ app_id: String(item.app_id), locale, error: err.message, needs_version: false });
      continue;
    }
    const key = `${appId}|${locale}`;
    if (seen.has(key)) {
      rejected.push({ app_id: String(appId), locale, error: `App ${appId} in ${locale} is listed twice; only its first item was staged.`, needs_version: false });
      continue;
    }
    seen.add(key);
    if (!listings.has(appId)) listings.set(appId, await readApp(ctx, appId, signal));
    const { raw, error } = listings.get(appId);
    if (error) {
      readError ??= error;
      rejected.push({ app_id: String(appId), locale, error: error.message, needs_version: false });
      continue;
    }
    const { rows, refusals, unchanged, needsVersion } = stageItem(raw, locale, item.fields);
    if (refusals.length > 0) rejected.push({ app_id: String(appId), locale, error: refusals.join(' '), needs_version: needsVersion });
    if (unchanged.length > 0) warnings.push(`${unchanged.join(', ')} in ${locale} already ${unchanged.length === 1 ? 'reads' : 'read'} this way in App Store Connect, so ${unchanged.length === 1 ? 'it was' : 'they were'} left out.`);
    if (rows.length > 0) staged.push({ appId, locale, raw, rows });
  }
  // Nothing could be read at all: the reason is the answer, not an empty batch.
  if (staged.length === 0 && readError && rejected.every((r) => r.error === readError.message)) throw readError;
  if (staged.length === 0 && rejected.length === 0) {
    throw ToolError.validation('Every proposed value is already what App Store Connect holds, so there is nothing to change.');
  }

  const now = ctx.now();
  const iso = now.toISOString();
  const expiresAt = new Date(now.getTime() + TTL_DAYS * DAY_MS).toISOString();
  const batchId = `bat_${randomBytes(8).toString('hex')}`;
  const summary = args.summary?.trim() || null;
  const { batch, children } = await ctx.write(({ changes, changeBatches }) => {
    const made = staged.map(({ appId, locale, raw, rows }) => changes.create({
      id: `chg_${randomBytes(8).toString('hex')}`,
      appId,
      kind: 'listing',
      now: iso,
      expiresAt,
      record: {
        app_name: raw.app.name ?? null,
        locale,
        locale_name: LOCALE_NAMES[locale] ?? null,
        summary,
        version_string: editableVersionString(raw),
        rows,
        warnings: limitWarnings(rows),
        fields: Object.fromEntries(rows.map((row) => [row.field, { status: 'pending' }])),
        batch_id: batchId,
      },
    }));
    const created = changeBatches.create({ id: batchId, childIds: made.map((c) => c.id), record: { summary, rejected, warnings }, now: iso });
    return { batch: created, children: made };
  }, { signal });
  return batchView(batch, children);
}

// ---- discard -----------------------------------------------------------------

export async function discardBatch(ctx, id, { signal }) {
  const now = ctx.now();
  const iso = now.toISOString();
  const { batch, children } = await ctx.write((tables) => {
    const found = readBatch(tables, id, now);
    checkStep('discard', batchStatus(found.children.map((c) => c.status), { discarded: found.batch.discarded }));
    const touched = found.children.filter((c) => Object.values(c.record.fields ?? {}).some((f) => ['applied', 'unverified', 'writing', 'reverting'].includes(f.status)));
    if (touched.length > 0) throw new ToolError('STATE_CONFLICT', `${REFUSALS.discard} Some of its fields are saved in App Store Connect.`);
    for (const child of found.children) {
      if (!STEPS.discard.acts.includes(child.status)) continue;
      tables.changes.move(child.id, { operation: 'discard', to: 'discarded', revision: child.revision, record: child.record, now: iso });
    }
    tables.changeBatches.markDiscarded(id, iso);
    return readBatch(tables, id, now);
  }, { signal });
  return batchView(batch, children);
}

// ---- steps: apply, retry, undo -----------------------------------------------

const VERBS = { apply: ['Applying', 'applied'], retry: ['Retrying', 'retried'], undo: ['Undoing', 'undone'] };

// Change batches with a step running in this process: one step per batch at a time.
const stepping = new WeakMap();

function where(child) {
  const name = child.record.app_name ?? `app ${child.app_id}`;
  return `${name} (${child.record.locale})`;
}

// A child that a stopped or broken-off step left mid-write is settled at once
// from what App Store Connect reads back, so the batch tells the truth.
async function settleLeftOver(ctx, childId) {
  const child = await ctx.read(({ changes }) => changes.require(childId));
  if (child.status !== 'applying' && child.status !== 'reverting') return null;
  try {
    await recoverChange(ctx, { id: childId }, {});
    return null;
  } catch (err) {
    ctx.log(`could not settle change ${childId} after its step stopped: ${err?.message ?? err}`);
    return toToolError(err).message;
  }
}

// Moves a child still pending to "applying", for settleLeftOver to settle.
async function startSettling(ctx, childId) {
  await ctx.write(({ changes }) => {
    const child = changes.get(childId);
    if (child?.status === 'pending') changes.move(childId, { operation: 'apply', to: 'applying', revision: child.revision, record: child.record, now: ctx.now().toISOString() });
  });
}

// A child whose revision is not the one the caller reviewed is not written:
// a pending or failed one becomes a conflict; any other keeps its status and
// says why it was left alone.
async function refuseStale(ctx, step, child) {
  const message = 'This change was updated since you reviewed it, so Orvane did not write it. Review it again.';
  const record = structuredClone(child.record);
  const iso = ctx.now().toISOString();
  await ctx.write(({ changes }) => {
    if ((step === 'apply' || step === 'retry') && (child.status === 'pending' || child.status === 'failed')) {
      record.result = { ...(record.result ?? {}), error: message, conflicts: record.rows.map((row) => ({ field: row.field, label: row.label })) };
      for (const row of record.rows) if (record.fields[row.field]?.status === 'pending' || record.fields[row.field]?.status === 'failed') record.fields[row.field] = { status: 'conflict', error: message };
      return changes.move(child.id, { operation: step, to: 'conflict', revision: child.revision, record, now: iso });
    }
    record.result = { ...(record.result ?? {}), [step === 'undo' ? 'undo_error' : 'retry_error']: message };
    return changes.amend(child.id, { operation: step, revision: child.revision, record, now: iso });
  });
  return message;
}

const NOT_REACHED = 'Not written: the step was stopped before it reached this change.';

function markNotReached(changes, id, now) {
  const child = changes.get(id);
  if (child?.status !== 'pending') return;
  const record = structuredClone(child.record);
  const applying = changes.move(id, { operation: 'apply', to: 'applying', revision: child.revision, record, now });
  for (const row of record.rows) record.fields[row.field] = { status: 'failed', error: NOT_REACHED };
  record.result = { error: NOT_REACHED };
  changes.move(id, { operation: 'settle_apply', to: 'failed', revision: applying.revision, record, now });
}

// Runs the step on one child; answers a note on what went wrong on the way
// that the child's own record does not tell.
async function runChild(ctx, step, child, expected, signal, added) {
  const args = { id: child.id, expected_revision: expected };
  if (step === 'undo') {
    await undoChange(ctx, { id: child.id }, { signal });
    return null;
  }
  const note = await addLanguages(ctx, child, signal, added);
  if (child.status === 'pending') await applyChange(ctx, args, { signal });
  else await retryChange(ctx, args, { signal });
  return note;
}

export async function runBatchStep(ctx, step, args, { signal, progress = () => {} }) {
  const id = String(args.change_batch_id);
  let running = stepping.get(ctx);
  if (!running) stepping.set(ctx, (running = new Set()));
  if (running.has(id)) throw new ToolError('STATE_CONFLICT', 'A step of this batch is already running. Wait for it to finish, or cancel it.');
  running.add(id);
  try {
    return await ctx.batches.run(args.batch_id, signal, (stop) => walk(ctx, step, id, args, stop, progress));
  } finally {
    running.delete(id);
  }
}

async function walk(ctx, step, id, args, stop, progress) {
  const now = ctx.now();
  const { batch, children } = await ctx.write((tables) => readBatch(tables, id, now), { signal: stop });
  checkStep(step, batchStatus(children.map((c) => c.status), { discarded: batch.discarded, stopped: batch.record.last_step?.cancelled === true }));
  const todo = children.filter((c) => STEPS[step].acts.includes(c.status));
  if (todo.length === 0) throw new ToolError('STATE_CONFLICT', `Nothing in this batch can be ${VERBS[step][1]}.`, { hint: 'Reload the batch to see where it stands.' });

  const expected = args.expected_revisions ?? {};
  const record = structuredClone(batch.record);
  record.last_step = { operation: step, batch_id: args.batch_id ?? null, started_at: now.toISOString(), errors: {}, cancelled: false };
  await ctx.write(({ changeBatches }) => changeBatches.update(id, record, now.toISOString()));

  const [verb] = VERBS[step];
  // Each report tells how many are done and which one comes next.
  const report = (count) => progress(count, todo.length, count < todo.length
    ? `${verb} ${where(todo[count])}… (${count} of ${plural(todo.length, 'change')} done)`
    : `${plural(todo.length, 'change')} done`);
  report(0);
  const failures = [];
  const added = new Set();
  let done = 0;
  for (const child of todo) {
    if (stop.aborted) {
      record.last_step.cancelled = true;
      break;
    }
    const wanted = expected[child.id];
    try {
      if (wanted !== undefined && wanted !== `r${child.revision}`) {
        failures.push(await refuseStale(ctx, step, child));
        record.last_step.errors[child.id] = failures.at(-1);
      } else {
        const note = await runChild(ctx, step, child, wanted, stop, added);
        if (note) record.last_step.errors[child.id] = note;
      }
    } catch (err) {
      const stopped = stop.aborted || isAbort(err);
      // A language added before the stop holds values: the child is settled from a read-back too.
      if (added.has(child.id)) await startSettling(ctx, child.id);
      const settled = await settleLeftOver(ctx, child.id);
      if (stopped) {
        record.last_step.cancelled = true;
        if (settled) record.last_step.errors[child.id] = settled;
        break;
      }
      const failure = toToolError(err);
      failures.push(failure);
      record.last_step.errors[child.id] = settled ?? failure.message;
    }
    done += 1;
    report(done);
  }
  record.last_step.finished_at = ctx.now().toISOString();
  const after = ctx.now();
  const final = await ctx.write((tables) => {
    // Children a stopped apply never reached were not written: they read as
    // failed, so a retry picks them up with the rest.
    if (record.last_step.cancelled && step !== 'undo') {
      for (const child of todo.slice(done)) markNotReached(tables.changes, child.id, after.toISOString());
    }
    tables.changeBatches.update(id, record, after.toISOString());
    return readBatch(tables, id, after);
  });
  // A step that moved nothing at all is a failure the caller must hear of; one
  // that got somewhere answers with the batch, each child telling its outcome.
  if (!record.last_step.cancelled && failures.length === todo.length) {
    const first = failures.find((f) => f instanceof ToolError);
    if (first) throw first;
  }
  return batchView(final.batch, final.children);
}
