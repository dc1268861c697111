// Staged listing changes: proposed from what App Store Connect holds now,
// written only by the operations the user approves, and settled from what App
// Store Connect reads back. The engine's own record decides what may be
// written: a field whose live value is not the one Orvane expects (the value
// proposed against, or the value Orvane wrote) is never overwritten.
import { randomBytes } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import { readListing, writeLocalization, createLocalization, deleteLocalization, EDITABLE_STATES, LIVE_STATES } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import { parseAppId } from '../config.js';
import { ToolError } from '../errors.js';
import { FIELDS, REQUIRED_FIELDS, overLimit, goesLive, stateWords, LOCALE_NAMES } from './fields.js';
import { checkMove } from './machine.js';
import { claimFields, writeInFlight } from './claims.js';
import { liveTexts } from '../tracking/listing.js';
import { replyNextStep } from './reply-steps.js';

// A pending proposal nobody decided on lapses after this long.
export const TTL_DAYS = 14;
const DAY_MS = 86_400_000;

// Field statuses in a change's record: "written" ones are in App Store Connect.
const WRITTEN = new Set(['applied', 'unverified']);

export const same = (a, b) => (a ?? '') === (b ?? '');

function notConfigured() {
  return new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
}

function shorten(text, max = 60) {
  const value = text ?? '';
  if (value === '') return 'empty';
  return `"${value.length > max ? `${value.slice(0, max - 1)}…` : value}"`;
}

function labels(rows) {
  return rows.map((row) => row.label).join(', ');
}

// ---- App Store Connect's listing, as readListing gives it -----------------

function entries(raw, level) {
  return level === 'info' ? raw.appInfos : raw.versions;
}

// Where a new value of `field` goes: the app info or version being prepared;
// promotional text goes to the live version, which takes it at once.
export function targetFor(raw, field) {
  const spec = FIELDS[field];
  const list = entries(raw, spec.level);
  const entry = (spec.now ? list.find((e) => LIVE_STATES.has(e.state)) : null) ?? list.find((e) => EDITABLE_STATES.has(e.state));
  return entry ? { level: spec.level, entry_id: entry.id } : null;
}

export function entryOf(raw, target) {
  return entries(raw, target.level).find((e) => e.id === target.entry_id) ?? null;
}

function writable(raw, row) {
  const entry = entryOf(raw, row.target);
  if (!entry) return false;
  return EDITABLE_STATES.has(entry.state) || (FIELDS[row.field].now && LIVE_STATES.has(entry.state));
}

export function liveValue(raw, row, locale) {
  const values = entryOf(raw, row.target)?.localizations[locale];
  return values ? values[FIELDS[row.field].attr] ?? null : null;
}

export function whereOf(entry, level) {
  if (level === 'info') return 'App Information';
  const version = entry.version_string ? `Version ${entry.version_string}` : 'Version';
  return `${version} (${stateWords(entry.state)})`;
}

// Why rows can't be written where they were proposed for.
function goneReason(rows) {
  return [...new Set(rows.map((row) => `${row.where} is ${row.goes_live === 'now' ? 'no longer the live version' : 'no longer being prepared'} in App Store Connect`))].join('; ');
}

export function editableVersionString(raw) {
  return raw.versions.find((v) => EDITABLE_STATES.has(v.state))?.version_string ?? null;
}

// ---- the record and its view -----------------------------------------------

function nextStep(status, record) {
  switch (status) {
    case 'pending':
      return 'Review the values, then apply the ones you want. Nothing changes until you do.';
    case 'applying':
      return 'Orvane is writing this change to App Store Connect.';
    case 'reverting':
      return 'Orvane is putting the earlier values back in App Store Connect.';
    case 'applied': {
      const written = record.rows.filter((row) => WRITTEN.has(record.fields[row.field]?.status));
      const later = written.filter((row) => row.goes_live !== 'now');
      const unchecked = record.result?.readback_error ? "Saved, but Orvane couldn't read App Store Connect back to check it. " : '';
      if (later.length === 0) return `${unchecked}Live on the App Store now.`;
      const submit = record.version_string
        ? `Submit version ${record.version_string} for review to make it public.`
        : 'Submit the version being prepared for review to make it public.';
      return `${unchecked}${later.length === written.length ? submit : `Promotional text is live now. ${submit}`}`;
    }
    case 'partial': {
      // Part of an undo is done: undoing again puts back the rest; a retry would write it anew.
      if (record.rows.some((row) => record.fields[row.field]?.status === 'reverted')) {
        const left = record.rows.filter((row) => WRITTEN.has(record.fields[row.field]?.status));
        return `The undo did not finish: undo again to put back the earlier ${labels(left)}.`;
      }
      return 'Some fields were saved and some were not: retry the ones that failed, or undo the saved ones.';
    }
    case 'failed':
      return 'Nothing was changed in App Store Connect. Retry, or refresh the values first.';
    case 'conflict':
      return 'App Store Connect changed since this was proposed: refresh to compare before applying.';
    case 'reverted':
      return record.result?.readback_error
        ? "The earlier values were written back, but Orvane couldn't read App Store Connect back to check them."
        : 'The earlier values are back in App Store Connect.';
    case 'discarded':
      return 'Discarded: nothing was written to App Store Connect.';
    case 'expired':
      return record.expired_reason ?? 'This proposal has expired. Propose it again to use it.';
    default:
      return '';
  }
}

// The change as callers read it: types exactly as the app's strict decoder
// wants them (texts as strings, whole numbers, no undefined members).
export function changeView(change) {
  const { record } = change;
  const view = { id: change.id, revision: `r${change.revision}`, kind: change.kind, status: change.status, app_id: String(change.app_id) };
  if (record.app_name) view.app_name = record.app_name;
  if (record.locale) view.locale = record.locale;
  if (record.locale_name) view.locale_name = record.locale_name;
  if (record.summary) view.summary = record.summary;
  if (record.batch_id) view.change_batch_id = record.batch_id;
  view.rows = record.rows.map(({ field, label, before, after, max, goes_live, where }) => ({ field, label, before, after, max, goes_live, where }));
  view.warnings = [...record.warnings];
  if (record.review) view.review = { ...record.review };
  if (record.applied_at) view.applied_at = record.applied_at;
  if (record.result) {
    const result = { ...record.result };
    const fields = Object.entries(record.fields ?? {}).filter(([, state]) => state.status !== 'pending');
    if (fields.length > 0) {
      result.fields = Object.fromEntries(fields.map(([field, state]) => [field, state.error ? { status: state.status, error: state.error } : { status: state.status }]));
    }
    view.result = result;
  }
  view.next_step = change.kind === 'review_reply' ? replyNextStep(change.status, record) : nextStep(change.status, record);
  view.created_at = change.created_at;
  view.expires_at = change.expires_at;
  return view;
}

export function copyRecord(record) {
  return structuredClone(record);
}

export function limitWarnings(rows) {
  return rows.map((row) => overLimit(row.field, row.after)).filter(Boolean)
    .map((sentence) => `${sentence} Trim it before applying: App Store Connect won't take it.`);
}

// ---- reading changes, with expiry on the way ---------------------------------

export function expireIfDue(changes, change, now) {
  if (change.status !== 'pending' || now.toISOString() < change.expires_at) return change;
  const record = copyRecord(change.record);
  record.expired_reason = `This proposal expired after ${TTL_DAYS} days without a decision. Propose it again to use it.`;
  return changes.move(change.id, { operation: 'expire', to: 'expired', revision: change.revision, record, now: now.toISOString() });
}

export async function load(ctx, id, signal) {
  const now = ctx.now();
  return ctx.write(({ changes }) => expireIfDue(changes, changes.require(id), now), { signal });
}

export async function listChanges(ctx, { ids, appId = null, limit }, { signal }) {
  const now = ctx.now();
  const found = await ctx.write(({ changes }) => {
    const list = ids ? ids.map((id) => changes.get(id)).filter(Boolean) : changes.recent({ appId, limit });
    return list.map((change) => expireIfDue(changes, change, now));
  }, { signal });
  return found.map(changeView);
}

export function move(ctx, change, operation, to, record, signal) {
  return ctx.write(({ changes }) => changes.move(change.id, { operation, to, revision: change.revision, record, now: ctx.now().toISOString() }), { signal });
}

export function amend(ctx, change, operation, record, signal) {
  return ctx.write(({ changes }) => changes.amend(change.id, { operation, revision: change.revision, record, now: ctx.now().toISOString() }), { signal });
}

export function checkRevision(change, expected) {
  if (expected !== undefined && expected !== `r${change.revision}`) {
    throw new ToolError('STATE_CONFLICT', 'The change was updated since you opened it. Review it again.', { hint: 'Reload the change and check its values before applying.' });
  }
}

async function readLive(ctx, appId, signal) {
  if (!isConfigured(ctx.config.env, 'asc')) throw notConfigured();
  return readListing(ctx.config, appId, { signal });
}

// ---- propose ---------------------------------------------------------------

// `restoring`: the fields are a whole saved version, so those that already read this way are
// left out without a warning each, and a version that matches throughout says so.
// Whether the live text of a field differs from the text a draft was written
// against; a field the context does not name is taken as unchanged.
function drifted(expected, field, live) {
  if (!expected || typeof expected !== 'object') return false;
  const text = Object.hasOwn(expected, field) ? expected[field] : field === 'name' ? expected.title : undefined;
  if (text === undefined) return false;
  return !same(live, text);
}

export async function propose(ctx, args, { signal, restoring = false }) {
  const appId = parseAppId(args.app_id);
  // Research names the app name "title"; the listing calls it "name".
  const fields = { ...args.fields };
  if (Object.hasOwn(fields, 'title')) {
    if (Object.hasOwn(fields, 'name')) throw ToolError.validation('"fields" has both "title" and "name", which are the same field: send one of them.');
    fields.name = fields.title;
    delete fields.title;
  }
  const asked = Object.entries(fields);
  if (asked.length === 0) throw ToolError.validation('Name at least one field to change in "fields".');
  const unknown = asked.map(([field]) => field).filter((field) => !FIELDS[field]);
  if (unknown.length > 0) {
    throw ToolError.validation(`"fields" has ${unknown.map((f) => `"${f.slice(0, 40)}"`).join(', ')}, which is not a listing field. Use ${Object.keys(FIELDS).join(', ')}.`);
  }
  const raw = await readLive(ctx, appId, signal);
  const localesHeld = new Set([...raw.appInfos, ...raw.versions].flatMap((entry) => Object.keys(entry.localizations)));
  const locale = args.locale?.trim() || raw.app.primary_locale || [...localesHeld].sort()[0] || 'en-US';

  const rows = [];
  const warnings = [];
  for (const [field, value] of asked) {
    const spec = FIELDS[field];
    if (REQUIRED_FIELDS.has(field) && (value ?? '').trim() === '') throw ToolError.validation(`${spec.label} can't be empty in App Store Connect.`);
    const target = targetFor(raw, field);
    if (!target) {
      throw new ToolError('STATE_CONFLICT',
        `${spec.label} changes only with a new version, and no version is being prepared in App Store Connect. Create the next version, then propose this again.`,
        { hint: 'Create a new version in App Store Connect or in Release.' });
    }
    const entry = entryOf(raw, target);
    if (!entry.localizations[locale]) {
      throw ToolError.validation(`${whereOf(entry, target.level)} has no ${LOCALE_NAMES[locale] ?? locale} (${locale}) localization. Add the language in App Store Connect first.`);
    }
    const before = entry.localizations[locale][spec.attr] ?? null;
    if (same(before, value)) {
      if (!restoring) warnings.push(`${spec.label} already reads this way in App Store Connect, so it was left out.`);
      continue;
    }
    if (drifted(args.expected_context, field, before)) {
      warnings.push(`${spec.label} changed in App Store Connect since this draft was written. Check the proposal against the current text.`);
    }
    rows.push({ field, label: spec.label, before, after: value, max: spec.max, goes_live: goesLive(field), where: whereOf(entry, target.level), target });
  }
  if (rows.length === 0) {
    throw ToolError.validation(restoring
      ? 'This version already matches your listing in App Store Connect, so there is nothing to restore.'
      : 'Every proposed value is already what App Store Connect holds, so there is nothing to change.');
  }
  warnings.push(...limitWarnings(rows));

  const now = ctx.now();
  const record = {
    app_name: raw.app.name ?? null,
    locale,
    locale_name: LOCALE_NAMES[locale] ?? null,
    summary: args.summary?.trim() || null,
    version_string: editableVersionString(raw),
    rows,
    warnings,
    fields: Object.fromEntries(rows.map((row) => [row.field, { status: 'pending' }])),
  };
  const id = `chg_${randomBytes(8).toString('hex')}`;
  const change = await ctx.write(({ changes }) => changes.create({
    id, appId, kind: 'listing', record, now: now.toISOString(), expiresAt: new Date(now.getTime() + TTL_DAYS * DAY_MS).toISOString(),
  }), { signal });
  return changeView(change);
}

// ---- apply and retry ---------------------------------------------------------

// The rows an apply writes: `fields` chooses them, `overrides` replaces their values.
function selectRows(change, fields, overrides = {}) {
  const rows = change.record.rows;
  let chosen = rows;
  if (fields !== undefined) {
    if (fields.length === 0) throw ToolError.validation('"fields" names no row: choose at least one field to apply.');
    const missing = fields.filter((field) => !rows.some((row) => row.field === field));
    if (missing.length > 0) throw ToolError.validation(`"fields" names ${missing.map((f) => `"${f.slice(0, 40)}"`).join(', ')}, which this change doesn't have.`);
    chosen = rows.filter((row) => fields.includes(row.field));
  }
  const stray = Object.keys(overrides).filter((field) => !chosen.some((row) => row.field === field));
  if (stray.length > 0) throw ToolError.validation(`"overrides" has ${stray.map((f) => `"${f.slice(0, 40)}"`).join(', ')}, which is not among the fields being applied.`);
  return {
    chosen: chosen.map((row) => (Object.hasOwn(overrides, row.field) ? { ...row, after: overrides[row.field] } : row)),
    skipped: rows.filter((row) => !chosen.includes(row)),
  };
}

// No value over its limit ever reaches App Store Connect.
function checkValues(rows) {
  const faults = rows.map((row) => overLimit(row.field, row.after)).filter(Boolean);
  for (const row of rows) {
    if (REQUIRED_FIELDS.has(row.field) && (row.after ?? '').trim() === '') faults.push(`${row.label} can't be empty in App Store Connect.`);
  }
  if (faults.length > 0) throw ToolError.validation(`${faults.join(' ')} Nothing was written.`, 'Shorten the value, then apply again.');
}

export async function applyChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('apply', change.status);
  checkRevision(change, args.expected_revision);
  checkValues(selectRows(change, args.fields, args.overrides).chosen);
  return claimed(ctx, change, args.expected_revision, signal, async (current) => {
    checkMove('apply', current.status);
    // The rows again as they stand now: a refresh may have read new values meanwhile.
    const now = selectRows(current, args.fields, args.overrides);
    checkValues(now.chosen);
    // A change that brings a new language (a staged translation) adds it first, with its
    // values; a batch step has done so already and this finds it there.
    if (now.chosen.some((row) => row.new_language)) {
      const note = await addLanguages(ctx, current, signal ?? new AbortController().signal, new Set());
      if (note) ctx.log(`change ${current.id}: ${note}`);
    }
    return write(ctx, current, 'apply', now.chosen, now.skipped, signal);
  });
}

// The rows a retry writes: neither in App Store Connect nor put back by an undo.
function retryRows(change) {
  return change.record.rows.filter((row) => {
    const status = change.record.fields[row.field]?.status;
    return !WRITTEN.has(status) && status !== 'reverted';
  });
}

export async function retryChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('retry', change.status);
  checkRevision(change, args.expected_revision);
  return claimed(ctx, change, args.expected_revision, signal, (current) => {
    checkMove('retry', current.status);
    const rows = retryRows(current);
    if (rows.length === 0) {
      throw new ToolError('STATE_CONFLICT', 'Nothing is left to retry: every field is either saved in App Store Connect or was put back by an undo. Undo the change to put back the rest.');
    }
    checkValues(rows);
    return write(ctx, current, 'retry', rows, [], signal);
  });
}

// Runs `work` on the change as it stands once this operation holds the claim
// on its fields: another operation may have moved it during the wait.
async function claimed(ctx, change, expectedRevision, signal, work) {
  const claim = await claimFields(ctx, {
    appId: change.app_id, locale: change.record.locale, fields: change.record.rows.map((row) => row.field), changeId: change.id, what: labels(change.record.rows), signal,
  });
  try {
    const current = await load(ctx, change.id, signal);
    checkRevision(current, expectedRevision);
    return await work(current);
  } finally {
    await claim.release();
  }
}

export function countStatus(record) {
  const written = record.rows.filter((row) => WRITTEN.has(record.fields[row.field]?.status)).length;
  if (written === 0) return 'none';
  return written === record.rows.length ? 'all' : 'some';
}

// A server error may come after App Store Connect saved the value, so it is
// sent again only once a read-back shows the earlier value still in place.
const WRITE_ATTEMPTS = 3;

// Writes `value` into the row's field, where `prior` is what it holds now.
// "written": App Store Connect has it (`seen` when known from a read-back);
// "refused": it was not saved; "other": App Store Connect holds neither value;
// "unknown": no answer tells, and only a later read-back can.
async function sendField(ctx, change, raw, row, value, prior) {
  const { locale } = change.record;
  const localizationId = entryOf(raw, row.target).localization_ids[locale];
  const kind = row.target.level === 'info' ? 'appInfoLocalizations' : 'appStoreVersionLocalizations';
  for (let attempt = 1; ; attempt += 1) {
    try {
      // No call's signal: a write once sent runs until it is answered or times out.
      await writeLocalization(ctx.config, kind, localizationId, { [FIELDS[row.field].attr]: value });
      return { outcome: 'written' };
    } catch (err) {
      if (!(err instanceof ToolError)) return { outcome: 'unknown', error: `The write of ${row.label} broke off (${err?.message ?? err}).` };
      if (err.code !== 'WRITE_OUTCOME_UNKNOWN') return { outcome: 'refused', error: err.message, code: err.code };
      if (!err.answered) return { outcome: 'unknown', error: err.message };
      let back;
      try {
        back = await readListing(ctx.config, change.app_id);
      } catch (readErr) {
        return { outcome: 'unknown', error: `${err.message} Reading it back failed too: ${readErr?.message ?? readErr}` };
      }
      const live = liveValue(back, row, locale);
      if (same(live, value)) return { outcome: 'written', seen: live };
      if (!same(live, prior)) return { outcome: 'other', seen: live };
      if (attempt >= WRITE_ATTEMPTS) {
        return { outcome: 'refused', code: 'SERVICE_UNAVAILABLE', error: `App Store Connect answered with a server error ${attempt} times and kept the earlier value.` };
      }
      await sleep(ctx.config.storeBackoffMs * attempt);
    }
  }
}

function heldOther(row, live) {
  return `${row.label} now reads ${shorten(live)} in App Store Connect, neither the earlier nor the new value; Orvane left it alone.`;
}

export function recoveryHint(text) {
  return /Check Recovery/.test(text) ? text : `${text} Use Check Recovery to settle it from what App Store Connect holds.`;
}

// Moves the change on once its writes have ended; a change that another
// process settled meanwhile is answered as it now stands.
export async function settle(ctx, change, operation, to, record) {
  try {
    return await move(ctx, change, operation, to, record);
  } catch (err) {
    if (err?.code !== 'STATE_CONFLICT') throw err;
    ctx.log(`change ${change.id} moved on while Orvane wrote it: ${err.message}`);
    return load(ctx, change.id);
  }
}

// The listing as it stood just before an applied change joins the listing history, so the
// change can be compared and measured against it. A failure here never stops the write.
async function keepBeforeSnapshot(ctx, appId, locale, raw, signal) {
  const live = liveTexts(raw).get(locale);
  if (!live) return;
  try {
    await ctx.write(({ listings }) => listings.record(appId, locale, live.fields, {
      versionString: live.versionString, now: ctx.now().toISOString(), source: 'apply', always: true,
    }), { signal });
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not keep the listing before change of app ${appId}: ${err?.message ?? err}`);
  }
}

async function write(ctx, change, operation, rows, skipped, signal) {
  const { locale } = change.record;
  const raw = await readLive(ctx, change.app_id, signal);

  const gone = rows.filter((row) => !writable(raw, row));
  if (gone.length > 0) {
    const reason = `${goneReason(gone)}, so ${labels(gone)} can't be written there.`;
    const record = copyRecord(change.record);
    if (change.status === 'pending') {
      record.expired_reason = `This proposal expired: ${reason} Propose it again for the next version.`;
      await move(ctx, change, 'expire', 'expired', record, signal);
      throw new ToolError('STATE_CONFLICT', `${reason} The proposal has expired; propose it again for the next version.`);
    }
    record.result = { ...record.result, error: reason };
    await amend(ctx, change, operation, record, signal);
    throw new ToolError('STATE_CONFLICT', reason);
  }

  const record = copyRecord(change.record);
  const conflicts = [];
  const toWrite = [];
  for (const row of rows) {
    const live = liveValue(raw, row, locale);
    if ((operation === 'retry' || row.new_language) && same(live, row.after)) {
      // An earlier attempt reported a failure but the value is there, or the
      // value came with the language when it was added.
      record.fields[row.field] = { status: 'applied', written: row.after, seen: live };
    } else if (!same(live, row.before)) {
      conflicts.push({ field: row.field, label: row.label, expected: row.before, actual: live });
    } else {
      toWrite.push(row);
    }
  }
  if (conflicts.length > 0) {
    if (countStatus(change.record) === 'none') {
      record.result = { conflicts };
      for (const conflict of conflicts) record.fields[conflict.field] = { status: 'conflict' };
      return changeView(await move(ctx, change, operation, 'conflict', record, signal));
    }
    // Part of the change is live: it stays partial (a change in conflict could
    // be discarded, which would orphan the fields already written).
    record.result = { ...record.result, conflicts, error: `${conflicts.map((c) => c.label).join(', ')} changed in App Store Connect since this was proposed, so Orvane left ${conflicts.length === 1 ? 'it' : 'them'} alone.` };
    return changeView(await amend(ctx, change, operation, record, signal));
  }

  if (operation === 'apply') await keepBeforeSnapshot(ctx, change.app_id, locale, raw, signal);

  if (operation === 'apply') {
    record.rows = rows.map((row) => ({ ...row }));
    for (const row of skipped) record.fields[row.field] = { status: 'skipped' };
  }
  delete record.result;
  // From here on the record follows App Store Connect, whatever the caller does.
  const current = await move(ctx, change, operation, 'applying', record, signal);
  ctx.writing.add(change.id);
  try {
    const failures = [];
    let unknown = null;
    for (const row of toWrite) {
      // A caller that gave up stops the writes not yet sent; the change stays
      // "applying" for recover, which reads back what landed.
      if (signal?.aborted) break;
      record.fields[row.field] = { status: 'writing', written: row.after };
      if (!await note(ctx, current, record)) return changeView(await load(ctx, change.id));
      const sent = await sendField(ctx, change, raw, row, row.after, row.before);
      if (sent.outcome === 'written') {
        record.fields[row.field] = sent.seen === undefined ? { status: 'applied', written: row.after } : { status: 'applied', written: row.after, seen: sent.seen };
      } else if (sent.outcome === 'refused') {
        record.fields[row.field] = { status: 'failed', error: sent.error };
        failures.push(row);
      } else if (sent.outcome === 'other') {
        record.fields[row.field] = { status: 'conflict', error: heldOther(row, sent.seen) };
        failures.push(row);
      } else {
        record.fields[row.field].error = sent.error;
        unknown = sent;
      }
      await note(ctx, current, record);
      if (unknown) break;
    }
    if (unknown) {
      record.result = { error: recoveryHint(unknown.error) };
      await amend(ctx, current, 'settle_apply', record);
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', record.result.error);
    }
    signal?.throwIfAborted();

    const result = {};
    if (countStatus(record) !== 'none') {
      try {
        const back = await readListing(ctx.config, change.app_id);
        let verified = true;
        for (const row of record.rows) {
          const state = record.fields[row.field];
          if (!WRITTEN.has(state.status)) continue;
          const seen = liveValue(back, row, locale);
          state.seen = seen;
          if (!same(seen, state.written)) {
            state.status = 'unverified';
            verified = false;
          } else if (state.status === 'unverified') {
            state.status = 'applied';
          }
        }
        result.verified = verified;
      } catch (err) {
        ctx.log(`could not read back change ${change.id}: ${err?.message ?? err}`);
        result.readback_error = `Orvane couldn't read App Store Connect back to check what it wrote: ${err?.message ?? err}`;
      }
    }
    const outcome = countStatus(record);
    if (failures.length > 0) {
      const refused = failures.filter((row) => record.fields[row.field].status === 'failed');
      const other = failures.filter((row) => record.fields[row.field].status === 'conflict');
      const parts = [];
      if (refused.length > 0) parts.push(`App Store Connect didn't take ${labels(refused)}: ${refused.map((row) => record.fields[row.field].error).join(' ')}`);
      for (const row of other) parts.push(record.fields[row.field].error);
      result.error = parts.join(' ');
    }
    if (outcome !== 'none') record.applied_at ??= ctx.now().toISOString();
    record.result = result;
    return changeView(await settle(ctx, current, 'settle_apply', { all: 'applied', some: 'partial', none: 'failed' }[outcome], record));
  } finally {
    ctx.writing.delete(change.id);
  }
}

// Saves progress inside the current revision; false when the change moved on
// without us (another process settled it), so writing must stop.
function note(ctx, change, record) {
  return ctx.write(({ changes }) => changes.note(change.id, { revision: change.revision, record, now: ctx.now().toISOString() }));
}

// ---- undo --------------------------------------------------------------------

export async function undoChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('undo', change.status);
  // A change that brought a new language takes the language away again, alone or in a batch.
  if (change.record.rows.some((row) => row.new_language)) return undoAddedLanguage(ctx, change, signal);
  return claimed(ctx, change, undefined, signal, (current) => {
    checkMove('undo', current.status);
    return undo(ctx, current, signal);
  });
}

async function undo(ctx, change, signal) {
  const { locale } = change.record;
  const written = change.record.rows.filter((row) => WRITTEN.has(change.record.fields[row.field]?.status));
  const raw = await readLive(ctx, change.app_id, signal);

  const reasons = [];
  // Fields that already hold the earlier value again need no write.
  const back = new Set();
  for (const row of written) {
    const state = change.record.fields[row.field];
    const live = liveValue(raw, row, locale);
    if (same(live, row.before)) {
      back.add(row.field);
    } else if (!writable(raw, row)) {
      reasons.push(`${goneReason([row])}, so it won't take the earlier ${row.label}.`);
    } else if (!same(live, state.written) && !same(live, state.seen)) {
      reasons.push(`${row.label} now reads ${shorten(live)} in App Store Connect, not the value Orvane wrote, so Orvane left it alone.`);
    }
  }
  if (reasons.length > 0) {
    const undoError = `Nothing was undone. ${reasons.join(' ')}`;
    const record = copyRecord(change.record);
    record.result = { ...record.result, undo_error: undoError };
    await amend(ctx, change, 'undo', record, signal);
    throw new ToolError('STATE_CONFLICT', undoError, { hint: 'Check the field in App Store Connect; change it there if it should go back.' });
  }

  const record = copyRecord(change.record);
  if (record.result) {
    delete record.result.undo_error;
    delete record.result.readback_error;
  }
  const current = await move(ctx, change, 'undo', 'reverting', record, signal);
  ctx.writing.add(change.id);
  try {
    const failures = [];
    const sentBack = [];
    let unknown = null;
    for (const row of written) {
      const previous = record.fields[row.field];
      if (back.has(row.field)) {
        record.fields[row.field] = { status: 'reverted' };
        continue;
      }
      if (signal?.aborted) break;
      record.fields[row.field] = { ...previous, status: 'reverting' };
      if (!await note(ctx, current, record)) return changeView(await load(ctx, change.id));
      const sent = await sendField(ctx, change, raw, row, row.before, liveValue(raw, row, locale));
      if (sent.outcome === 'written') {
        record.fields[row.field] = { status: 'reverted' };
        sentBack.push({ row, previous });
      } else if (sent.outcome === 'refused') {
        record.fields[row.field] = { ...previous, error: sent.error };
        failures.push({ row, code: sent.code, message: `App Store Connect didn't take the earlier ${row.label}: ${sent.error}` });
      } else if (sent.outcome === 'other') {
        record.fields[row.field] = { ...previous, status: 'unverified', seen: sent.seen, error: heldOther(row, sent.seen) };
        failures.push({ row, code: 'STATE_CONFLICT', message: heldOther(row, sent.seen) });
      } else {
        record.fields[row.field].error = sent.error;
        unknown = sent;
      }
      await note(ctx, current, record);
      if (unknown) break;
    }
    if (unknown) {
      record.result = { ...record.result, undo_error: recoveryHint(unknown.error) };
      await amend(ctx, current, 'settle_undo', record);
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', record.result.undo_error);
    }
    signal?.throwIfAborted();

    // An undo is read back as an apply is: a value App Store Connect took
    // differently is no earlier value.
    let readError = null;
    if (sentBack.length > 0) {
      try {
        const after = await readListing(ctx.config, change.app_id);
        for (const { row, previous } of sentBack) {
          const seen = liveValue(after, row, locale);
          if (same(seen, row.before)) continue;
          const message = `${row.label} reads ${shorten(seen)} in App Store Connect after the undo, not the earlier value.`;
          record.fields[row.field] = { ...previous, status: 'unverified', seen, error: message };
          failures.push({ row, code: 'STATE_CONFLICT', message });
        }
      } catch (err) {
        ctx.log(`could not read back the undo of change ${change.id}: ${err?.message ?? err}`);
        readError = `Orvane couldn't read App Store Connect back to check the earlier values: ${err?.message ?? err}`;
      }
    }
    const outcome = countStatus(record);
    record.result = { ...record.result };
    if (readError) record.result.readback_error = readError;
    if (outcome === 'none') {
      record.result.reverted_at = ctx.now().toISOString();
    } else {
      record.result.undo_error = failures.map((f) => f.message).join(' ');
    }
    const settled = await settle(ctx, current, 'settle_undo', { none: 'reverted', some: 'partial', all: 'applied' }[outcome], record);
    // An undo that left values in place is no success, whatever status remains.
    if (outcome !== 'none') throw new ToolError(failures[0]?.code ?? 'ACTION_FAILED', record.result.undo_error);
    return changeView(settled);
  } finally {
    ctx.writing.delete(change.id);
  }
}

// Undoes a child that added its language: the added localizations are removed
// again, other fields get their earlier values back. A field someone changed
// since Orvane wrote it stops the undo, as it does for any change.
export async function undoAddedLanguage(ctx, child, signal) {
  const { locale } = child.record;
  const claim = await claimFields(ctx, { appId: child.app_id, locale, fields: child.record.rows.map((row) => row.field), changeId: child.id, what: child.record.rows.map((row) => row.label).join(', '), signal });
  try {
    const current = await ctx.read(({ changes }) => changes.require(child.id), { signal });
    checkMove('undo', current.status);
    const raw = await readListing(ctx.config, current.app_id, { signal });
    const record = structuredClone(current.record);
    const written = record.rows.filter((row) => WRITTEN.has(record.fields[row.field]?.status));
    const moved = written.filter((row) => {
      const live = liveValue(raw, row, locale);
      const state = record.fields[row.field];
      return !same(live, state.written) && !same(live, state.seen) && !same(live, row.before);
    });
    const now = () => ctx.now().toISOString();
    if (moved.length > 0) {
      record.result = { ...record.result, undo_error: `Nothing was undone. ${moved.map((row) => `${row.label} changed in App Store Connect since Orvane wrote it, so Orvane left it alone.`).join(' ')}` };
      await ctx.write(({ changes }) => changes.amend(current.id, { operation: 'undo', revision: current.revision, record, now: now() }));
      throw new ToolError('STATE_CONFLICT', record.result.undo_error, { hint: 'Check the field in App Store Connect; change it there if it should go back.' });
    }
    const reverting = await ctx.write(({ changes }) => changes.move(current.id, { operation: 'undo', to: 'reverting', revision: current.revision, record, now: now() }));
    const errors = [];
    for (const level of ['info', 'version']) {
      const rows = written.filter((row) => row.target.level === level);
      if (rows.length === 0) continue;
      const entry = entryOf(raw, rows[0].target);
      const id = entry?.localization_ids[locale];
      try {
        if (rows.every((row) => row.new_language)) {
          if (id) await deleteLocalization(ctx.config, KINDS[level], id);
        } else {
          await writeLocalization(ctx.config, KINDS[level], id, Object.fromEntries(rows.map((row) => [FIELDS[row.field].attr, row.before])));
        }
        for (const row of rows) record.fields[row.field] = { status: 'reverted' };
      } catch (err) {
        errors.push(`App Store Connect didn't take back ${rows.map((row) => row.label).join(', ')}: ${err?.message ?? err}`);
      }
    }
    const outcome = countStatus(record);
    record.result = { ...record.result };
    if (outcome === 'none') {
      record.result.reverted_at = now();
      delete record.result.undo_error;
    } else {
      record.result.undo_error = errors.join(' ');
    }
    const settled = await ctx.write(({ changes }) => changes.move(current.id, { operation: 'settle_undo', to: { none: 'reverted', some: 'partial', all: 'applied' }[outcome], revision: reverting.revision, record, now: now() }));
    if (errors.length > 0) throw new ToolError('ACTION_FAILED', record.result.undo_error);
    return changeView(settled);
  } finally {
    await claim.release();
  }
}

// ---- recover, refresh, discard -------------------------------------------------

// Settles a change left "applying" or "reverting" from a read-back; writes
// nothing, and waits for no write: one still on its way may land yet.
export async function recoverChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('recover', change.status);
  if (ctx.writing.has(change.id) || await writeInFlight(ctx, change.id, { signal })) {
    throw new ToolError('STATE_CONFLICT', 'Orvane is still writing this change to App Store Connect. Check again when it has finished.');
  }
  const { locale } = change.record;
  const raw = await readLive(ctx, change.app_id, signal);
  const record = copyRecord(change.record);
  const result = {};
  if (change.status === 'applying') {
    for (const row of record.rows) {
      const state = record.fields[row.field];
      if (WRITTEN.has(state.status) || ['failed', 'skipped', 'conflict', 'reverted'].includes(state.status)) continue;
      const live = liveValue(raw, row, locale);
      if (same(live, row.after)) {
        record.fields[row.field] = { status: 'applied', written: row.after, seen: live };
      } else if (same(live, row.before)) {
        const error = state.status === 'writing'
          ? 'App Store Connect still holds the earlier value: the write did not land.'
          : 'Not written: the apply stopped before this field.';
        record.fields[row.field] = { status: 'failed', error };
      } else {
        record.fields[row.field] = { status: 'conflict', error: heldOther(row, live) };
      }
    }
    const outcome = countStatus(record);
    if (outcome !== 'none') {
      record.applied_at ??= ctx.now().toISOString();
      result.verified = record.rows.every((row) => !WRITTEN.has(record.fields[row.field].status) || same(liveValue(raw, row, locale), record.fields[row.field].written));
    }
    const failed = record.rows.filter((row) => !WRITTEN.has(record.fields[row.field].status) && !['skipped', 'reverted'].includes(record.fields[row.field].status));
    if (failed.length > 0) result.error = `Not saved in App Store Connect: ${failed.map((row) => `${row.label} (${record.fields[row.field].error ?? 'not written'})`).join('; ')}`;
    record.result = result;
    return changeView(await move(ctx, change, 'recover', { all: 'applied', some: 'partial', none: 'failed' }[outcome], record, signal));
  }

  const kept = [];
  for (const row of record.rows) {
    const state = record.fields[row.field];
    if (state.status !== 'reverting' && !WRITTEN.has(state.status)) continue;
    const live = liveValue(raw, row, locale);
    if (same(live, row.before)) {
      record.fields[row.field] = { status: 'reverted' };
    } else {
      // Ours still, or someone else's value now: either way it stays as it is.
      const { error: _settled, ...rest } = state;
      record.fields[row.field] = { ...rest, status: same(live, state.written) || same(live, state.seen) ? 'applied' : 'unverified', seen: live };
      kept.push(row);
    }
  }
  const outcome = countStatus(record);
  record.result = { ...record.result };
  if (outcome === 'none') {
    record.result.reverted_at = ctx.now().toISOString();
    delete record.result.undo_error;
  } else {
    record.result.undo_error = `The undo did not finish: App Store Connect still holds the new ${labels(kept)}. Undo again to put back the rest.`;
  }
  return changeView(await move(ctx, change, 'recover', { none: 'reverted', some: 'partial', all: 'applied' }[outcome], record, signal));
}

export async function refreshChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('refresh', change.status);
  if (countStatus(change.record) !== 'none') {
    throw new ToolError('STATE_CONFLICT', 'Fields of this change are saved in App Store Connect; undo them before refreshing.');
  }
  const raw = await readLive(ctx, change.app_id, signal);
  const record = copyRecord(change.record);
  const gone = record.rows.filter((row) => !writable(raw, row));
  const warnings = [];
  for (const row of record.rows) {
    if (gone.includes(row)) continue;
    row.before = liveValue(raw, row, record.locale);
    if (same(row.before, row.after)) warnings.push(`${row.label} already reads this way in App Store Connect.`);
    record.fields[row.field] = { status: 'pending' };
  }
  record.warnings = [...warnings, ...limitWarnings(record.rows)];
  delete record.result;
  const refreshed = await move(ctx, change, 'refresh', 'pending', record, signal);
  if (gone.length === 0) return changeView(refreshed);
  const expired = copyRecord(record);
  expired.expired_reason = `This proposal expired: ${goneReason(gone)}. Propose it again for the next version.`;
  return changeView(await move(ctx, refreshed, 'expire', 'expired', expired, signal));
}

export async function discardChange(ctx, args, { signal }) {
  const change = await load(ctx, args.id, signal);
  checkMove('discard', change.status);
  const touched = change.record.rows.filter((row) => {
    const status = change.record.fields[row.field]?.status;
    return WRITTEN.has(status) || status === 'writing' || status === 'reverting';
  });
  if (touched.length > 0) {
    throw new ToolError('STATE_CONFLICT', `${labels(touched)} ${touched.length === 1 ? 'is' : 'are'} saved in App Store Connect; undo the change instead of discarding it.`);
  }
  return changeView(await move(ctx, change, 'discard', 'discarded', copyRecord(change.record), signal));
}

// ---- new languages -----------------------------------------------------------

export function localeName(locale) {
  return LOCALE_NAMES[locale] ?? locale;
}

export const KINDS = { info: 'appInfoLocalizations', version: 'appStoreVersionLocalizations' };

// Adds the child's new language to the entries being prepared, with its values.
// A failure is only noted: the child's apply then reads what landed, and fields
// without their language fail there.
export async function addLanguages(ctx, child, stop, added) {
  const adding = child.record.rows.filter((row) => row.new_language);
  if (adding.length === 0) return null;
  // Checked again here as for every write: keywords in UTF-8 bytes, the rest in characters.
  const tooLong = adding.map((row) => overLimit(row.field, row.after)).filter(Boolean);
  if (tooLong.length > 0) throw ToolError.validation(`${tooLong.join(' ')} Nothing was written.`, 'Shorten the value, then propose again.');
  const { locale } = child.record;
  const raw = await readListing(ctx.config, child.app_id, { signal: stop });
  const problems = [];
  for (const level of ['info', 'version']) {
    const rows = adding.filter((row) => row.target.level === level);
    const entry = rows.length > 0 ? entryOf(raw, rows[0].target) : null;
    if (!entry || entry.localizations[locale]) continue;
    stop.throwIfAborted();
    added.add(child.id);
    try {
      // Once sent a write runs to its answer, whatever the caller does.
      await createLocalization(ctx.config, KINDS[level], entry.id, locale, Object.fromEntries(rows.map((row) => [FIELDS[row.field].attr, row.after])));
    } catch (err) {
      problems.push(`App Store Connect didn't add ${localeName(locale)} (${locale}) to ${whereOf(entry, level)}: ${err?.message ?? err}`);
    }
  }
  return problems.length > 0 ? problems.join(' ') : null;
}
