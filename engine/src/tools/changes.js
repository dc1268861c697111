// Staged listing changes and the listing check. Proposing is open to every
// caller; the tools that write to App Store Connect or settle a write are in
// the approval set (protocol/gate.js), so only the user, from the app, runs them.
import { appIdSchema, MAX_LIST_ITEMS, READS_RECORDS, READS_STORE } from '../protocol/registry.js';
import { parseAppId } from '../config.js';
import { ToolError } from '../errors.js';
import { readListing } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import { liveTexts, chooseLocale } from '../tracking/listing.js';
import { FIELDS } from '../changes/fields.js';
import { lintListing, LINT_FIELDS } from '../changes/lint.js';
import {
  propose, listChanges, applyChange, retryChange, refreshChange, undoChange, recoverChange, discardChange,
} from '../changes/lifecycle.js';
import {
  proposeReply, applyReply, retryReply, refreshReply, undoReply, recoverReply,
} from '../changes/replies.js';
import { REPLY_MAX } from '../integrations/asc-reviews.js';

const changeIdSchema = { type: ['string', 'number'], maxLength: 100, description: 'The id of a staged change, as propose_listing_change gave it.' };
const revisionSchema = { type: 'string', maxLength: 40, description: 'The revision the caller holds; a change updated since is refused.' };
const localeSchema = { type: 'string', maxLength: 20, description: 'A listing locale such as "en-US".' };
// Room for an over-limit value: it is kept with a warning so the user can trim it.
const fieldTextSchema = { type: ['string', 'null'], maxLength: 20_000 };
const fieldKeys = Object.keys(FIELDS);

const idOnly = { properties: { id: changeIdSchema }, required: ['id'] };

// Writing the live listing overwrites what App Store Connect held; a repeat is
// refused by the change's status, so it does nothing more.
const WRITES_LIVE_LISTING = { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: true };

// Listing locales without a region, and the storefront whose store shows them.
const LOCALE_COUNTRIES = { it: 'IT', ja: 'JP', ko: 'KR', ru: 'RU', sv: 'SE', 'zh-Hans': 'CN', 'zh-Hant': 'TW' };

// The storefront whose store shows a listing locale.
export function countryOf(locale) {
  if (LOCALE_COUNTRIES[locale]) return LOCALE_COUNTRIES[locale];
  const region = /^[a-z]{2,3}-([A-Z]{2})$/.exec(locale)?.[1];
  return region ?? 'US';
}

// A reply to a review goes its own way through App Store Connect; every other
// change is a listing change. `reply` is absent where both take the same road.
function changeAction(name, description, run, inputSchema = idOnly, reply = null) {
  return {
    name,
    description,
    inputSchema,
    async handler(args, { ctx, signal }) {
      const id = String(args.id);
      let operation = run;
      if (reply) {
        const kind = await ctx.read(({ changes }) => changes.get(id)?.kind, { signal });
        if (kind === 'review_reply') operation = reply;
      }
      return { change: await operation(ctx, { ...args, id }, { signal }) };
    },
  };
}

const DRAFT_FIELD_WORDS = {
  name: 'The app name (same as title).',
  title: 'The app name.',
  subtitle: 'The subtitle.',
  keywords: 'The keyword field, comma-separated.',
  promotional_text: 'The promotional text.',
  description: 'The description.',
};

const KEYWORDS_NOT_CHECKED = 'Keyword field not checked: App Store Connect is not connected and no keyword field was saved for this app.';

// The texts of the check: App Store Connect's live listing when connected,
// else the public store page with the subtitle last read and the keyword field
// the user saved.
export async function listingTexts(ctx, appId, locale, signal) {
  const saved = await ctx.read(({ changes }) => changes.keywordField(appId), { signal });
  if (isConfigured(ctx.config.env, 'asc')) {
    const raw = await readListing(ctx.config, appId, { signal });
    const texts = liveTexts(raw);
    const used = texts.has(locale) ? locale : chooseLocale(raw, locale);
    const live = texts.get(used)?.fields ?? {};
    return {
      locale: used ?? locale,
      appName: raw.app.name,
      keywordSource: 'app_store_connect',
      fields: { title: live.name, subtitle: live.subtitle, keywords: live.keywords, promotional_text: live.promotional_text, description: live.description },
      checked: LINT_FIELDS,
      skipped: [],
    };
  }
  const rows = await ctx.store.lookup([appId], countryOf(locale), { signal, pageData: true });
  const app = rows.get(appId);
  if (!app) throw ToolError.appNotFound();
  const recorded = await ctx.read(({ listings }) => listings.latest(appId, locale), { signal });
  const checked = ['title', 'description'];
  const skipped = [{ rule: 'promo_empty', reason: 'Promotional text is not in the public store data: connect App Store Connect to check it.' }];
  const fields = { title: app.name, description: app.description, subtitle: recorded?.subtitle ?? null };
  if (typeof recorded?.subtitle === 'string') checked.push('subtitle');
  else skipped.push({ rule: 'subtitle_unused', reason: 'The subtitle is not in the public store data: connect App Store Connect to check it.' });
  let keywordSource = 'private';
  if (saved) {
    fields.keywords = saved.value;
    checked.push('keywords');
    keywordSource = 'user';
  } else {
    skipped.push({ rule: 'keywords_unused', reason: KEYWORDS_NOT_CHECKED });
  }
  return { locale, appName: app.name, keywordSource, fields, checked: LINT_FIELDS.filter((f) => checked.includes(f)), skipped };
}

export function register(registry) {
  registry.define({
    name: 'propose_listing_change',
    title: 'Propose a listing change',
    description: "Stages new values for fields of your app's App Store listing in one locale, for you to review and apply in Orvane. Nothing is written to App Store Connect until you apply it. Fields: name, subtitle, privacy_policy_url (App Information), keywords, description, whats_new, marketing_url, support_url (the version being prepared) and promotional_text (live at once). A value over its field's limit is kept with a warning.",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        locale: localeSchema,
        fields: {
          type: 'object',
          additionalProperties: fieldTextSchema,
          maxProperties: fieldKeys.length,
          description: `New values by field: ${fieldKeys.join(', ')}; null clears an optional field.`,
        },
        summary: { type: 'string', maxLength: 500, description: 'One line on what the change is for.' },
      },
      required: ['app_id', 'fields'],
    },
    async handler(args, { ctx, signal }) {
      return { change: await propose(ctx, args, { signal }) };
    },
  });

  registry.define({
    name: 'propose_review_reply',
    title: 'Propose a reply to a review',
    description: "Stages a public reply to one customer review of your app, for you to read and send in Orvane. Nothing is posted until you send it; a reply you gave the review before is replaced. Needs App Store Connect: take the review's id from get_my_reviews.",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        review_id: { type: ['string', 'number'], maxLength: 100, description: "The review's App Store Connect id, as get_my_reviews gives it." },
        reply: { type: 'string', maxLength: 20_000, description: `The reply's text, at most ${REPLY_MAX} characters.` },
        summary: { type: 'string', maxLength: 500, description: 'One line on what the reply is for.' },
      },
      required: ['app_id', 'review_id', 'reply'],
    },
    nonBlank: { reply: "The reply can't be empty." },
    async handler(args, { ctx, signal }) {
      return { change: await proposeReply(ctx, args, { signal }) };
    },
  });

  registry.define({
    name: 'list_changes',
    title: 'Staged changes',
    description: 'Staged changes (listing changes and replies to reviews), newest first, or the ones with the given ids, in any status.',
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        ids: { type: 'array', items: changeIdSchema, maxItems: MAX_LIST_ITEMS, description: 'Only the changes with these ids; app_id and limit are then not used.' },
        app_id: appIdSchema,
        limit: { type: 'integer', minimum: 1, maximum: MAX_LIST_ITEMS, description: 'Most recent changes to return (default 30).' },
      },
    },
    async handler(args, { ctx, signal }) {
      const ids = args.ids?.map(String);
      const appId = args.app_id === undefined ? null : parseAppId(args.app_id);
      return { changes: await listChanges(ctx, { ids, appId, limit: args.limit ?? 30 }, { signal }) };
    },
  });

  registry.define({ ...changeAction('apply_change',
    'Writes a pending change to App Store Connect: all rows, or the ones named in "fields", with "overrides" replacing proposed values. Only the user can run it, from the Orvane app: a call from an AI client is refused.',
    applyChange, {
      properties: {
        id: changeIdSchema,
        expected_revision: revisionSchema,
        fields: { type: 'array', items: { type: 'string', maxLength: 40 }, maxItems: fieldKeys.length, description: 'The field keys of the rows to write; all rows when absent.' },
        overrides: { type: 'object', additionalProperties: { type: 'string', maxLength: 20_000 }, maxProperties: fieldKeys.length, description: 'Values to write in place of the proposed ones, by field key.' },
      },
      required: ['id'],
    }, applyReply), title: 'Apply a change', annotations: WRITES_LIVE_LISTING });
  registry.define({ ...changeAction('retry_change', 'Writes the fields of a failed or partly applied change that are not in App Store Connect yet. Only the user can run it, from the Orvane app: a call from an AI client is refused.', retryChange, {
    properties: { id: changeIdSchema, expected_revision: revisionSchema },
    required: ['id'],
  }, retryReply), title: 'Retry a change', annotations: WRITES_LIVE_LISTING });
  registry.define({
    ...changeAction('refresh_change', 'Reads the current values of a failed change, or one in conflict, from App Store Connect and makes it pending again. Only the user can run it, from the Orvane app: a call from an AI client is refused.', refreshChange, idOnly, refreshReply),
    title: 'Refresh a change',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: true },
  });
  registry.define({
    ...changeAction('undo_change', 'Puts back the earlier values of an applied change, field by field, unless a field changed in App Store Connect since Orvane wrote it; a reply to a review is taken back (an earlier reply is put back). Only the user can run it, from the Orvane app: a call from an AI client is refused.', undoChange, idOnly, undoReply),
    title: 'Undo a change',
    annotations: WRITES_LIVE_LISTING,
  });
  registry.define({
    ...changeAction('recover_change', 'Settles a change whose write or undo was interrupted, from what App Store Connect holds now. Writes nothing. Only the user can run it, from the Orvane app: a call from an AI client is refused.', recoverChange, idOnly, recoverReply),
    title: 'Recover an interrupted change',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: true },
  });
  registry.define({
    ...changeAction('discard_change', 'Drops a pending change, or one in conflict, without writing anything. Only the user can run it, from the Orvane app: a call from an AI client is refused.', discardChange),
    title: 'Discard a change',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
  });

  registry.define({
    name: 'set_keyword_field',
    title: 'Save the keyword field',
    description: "Saves your app's keyword field text for the listing check when App Store Connect can't supply it. An empty text forgets it.",
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: { properties: { app_id: appIdSchema, value: { type: 'string', maxLength: 2000, description: 'The keyword field as it stands in App Store Connect, comma-separated; empty to forget it.' } }, required: ['app_id', 'value'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      await ctx.write(({ changes }) => changes.saveKeywordField(appId, args.value, ctx.now().toISOString()), { signal });
      return { app_id: String(appId), saved: args.value !== '' };
    },
  });

  registry.define({
    name: 'lint_listing',
    title: 'Check a listing',
    description: "Checks your app's listing in one locale against App Store rules and search-metadata habits: a heuristic score out of 100 with findings and fixes. Reads App Store Connect when connected, else the public store page.",
    annotations: READS_STORE,
    inputSchema: { properties: { app_id: appIdSchema, locale: localeSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const texts = await listingTexts(ctx, appId, args.locale?.trim() || 'en-US', signal);
      return lintListing(texts);
    },
  });

  registry.define({
    name: 'lint_draft',
    title: 'Check draft texts',
    description: 'Checks draft listing texts (title, subtitle, keywords, promotional_text, description) as lint_listing checks a listing. Needs no App Store Connect.',
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        locale: localeSchema,
        fields: {
          type: 'object',
          properties: Object.fromEntries(['name', ...LINT_FIELDS].map((key) => [key, { type: 'string', maxLength: 20_000, description: DRAFT_FIELD_WORDS[key] }])),
          description: 'The draft texts by field; name stands for title.',
        },
        app_id: appIdSchema,
      },
      required: ['fields'],
    },
    async handler(args, { ctx, signal }) {
      const locale = args.locale?.trim() || 'en-US';
      const draft = { ...args.fields };
      if (draft.title === undefined && draft.name !== undefined) draft.title = draft.name;
      delete draft.name;
      const checked = LINT_FIELDS.filter((key) => typeof draft[key] === 'string');
      // The listing last read gives the fields the draft leaves out, as context.
      let context = {};
      if (args.app_id !== undefined) {
        const appId = parseAppId(args.app_id);
        const recorded = await ctx.read(({ listings }) => listings.latest(appId, locale), { signal });
        if (recorded) context = { title: recorded.name, subtitle: recorded.subtitle, keywords: recorded.keywords, promotional_text: recorded.promotional_text, description: recorded.description };
      }
      const skipped = checked.length < LINT_FIELDS.length ? [{ rule: 'draft_fields', reason: 'Fields outside this draft are not checked.' }] : [];
      return lintListing({
        fields: { ...context, ...draft },
        checked,
        skipped,
        locale,
        keywordSource: checked.includes('keywords') ? 'user' : undefined,
      });
    },
  });
}
