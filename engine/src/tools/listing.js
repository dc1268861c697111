// The user's own listing from App Store Connect, and the changes the engine saw in it.
import { appIdSchema, countrySchema, IMPORTS_TO_RECORDS, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { knownSubtitles, titleWords } from './competitors.js';
import { readListing, EDITABLE_STATES } from '../integrations/asc.js';
import { listingView, liveTexts, liveEntry } from '../tracking/listing.js';
import { isConfigured } from '../integrations/credentials.js';
import { LOCALE_NAMES } from '../changes/fields.js';
import { countryOf } from './changes.js';
import { MAX_LIST_ITEMS } from '../protocol/registry.js';
import { APP_STORE_LOCALES, currentTexts, mainStorefront, reachOf } from '../localization/markets.js';

const localeSchema = { type: 'string', maxLength: 20, description: 'A listing locale such as "en-US".' };

export function register(registry) {
  registry.define({
    name: 'get_my_listing',
    title: 'My listing',
    description: "Your app's listing texts as App Store Connect holds them: app infos and recent versions, in one locale (the primary one unless asked). Each reading that finds the live texts changed is kept for list_listing_versions.",
    // Keeping a reading that changed is a listing version written, as an import is.
    annotations: IMPORTS_TO_RECORDS,
    inputSchema: { properties: { app_id: appIdSchema, locale: localeSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const raw = await readListing(ctx.config, appId, { signal });
      const now = ctx.now().toISOString();
      let recorded = [];
      let publicName;
      try {
        ({ recorded, publicName } = await ctx.write(({ listings, apps }) => {
          const rows = [];
          for (const [locale, { fields, versionString }] of liveTexts(raw)) {
            const row = listings.record(appId, locale, fields, { versionString, now });
            if (row) rows.push(row);
          }
          return { recorded: rows, publicName: apps.knownName(appId) };
        }, { signal }));
      } catch (err) {
        // The listing itself was read; only the change record is missing.
        if (signal?.aborted) throw err;
        ctx.log(`could not record the listing of app ${appId}: ${err?.message ?? err}`);
      }
      return { ...listingView(raw, { locale: args.locale, publicName }), recorded };
    },
  });

  registry.define({
    name: 'list_localizations',
    title: 'Listing languages',
    description: "Every App Store listing language for your app, with the storefronts it reaches: from App Store Connect when connected (\"live\", or \"in_next_version\" when only the version being prepared has them, with their texts), for each candidate locale whether the public store page shows it (\"public_localized\", with the name, subtitle and description it shows) or not (\"not_localized\"), and \"unchecked\" for the rest. \"source\" tells where the texts came from.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        country: countrySchema,
        candidates: { type: 'array', items: localeSchema, maxItems: 60, description: 'Locales to check on the public store page as well.' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      return listLocalizations(ctx, parseAppId(args.app_id), parseCountry(args.country), (args.candidates ?? []).map((c) => c.trim()).filter(Boolean), signal);
    },
  });

  registry.define({
    name: 'analyze_metadata',
    title: 'Search metadata',
    description: "How an app's title and subtitle spend their 30 characters each in one storefront, and the description's words that neither of them holds (candidates for the keyword field).",
    annotations: READS_STORE,
    inputSchema: { properties: { app_id: appIdSchema, country: countrySchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const country = parseCountry(args.country);
      const rows = await ctx.store.lookup([appId], country, { signal, pageData: true });
      const app = rows.get(appId);
      if (!app) throw ToolError.appNotFound(appId, country);
      let subtitle = (await knownSubtitles(ctx, [appId], country, signal)).get(appId);
      if (!subtitle) {
        try {
          subtitle = (await ctx.store.page(appId, country, { signal })).subtitle || undefined;
        } catch (err) {
          if (signal?.aborted) throw err;
          ctx.log(`could not read the store page of app ${appId}: ${err?.message ?? err}`);
        }
      }
      return metadataAnalysis(appId, country, app.name ?? '', subtitle, app.description ?? '');
    },
  });
}

// Lengths in user-perceived characters, as the store counts them.
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
const characters = (text) => [...graphemes.segment(text)].length;
const DESCRIPTION_TERMS = 40;

export function metadataAnalysis(appId, country, title, subtitle, description) {
  const inMeta = new Set(titleWords(title, subtitle ?? ''));
  // Terms the description uses most often first, then in order of first use.
  const uses = new Map();
  for (const term of titleWords(description)) uses.set(term, 0);
  for (const word of description.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []) if (uses.has(word)) uses.set(word, uses.get(word) + 1);
  const missing = [...uses].filter(([term]) => !inMeta.has(term));
  missing.sort((a, b) => b[1] - a[1]);
  const result = {
    app_id: appId,
    country,
    title,
    lengths: { title_chars: characters(title), title_limit: 30, subtitle_chars: characters(subtitle ?? ''), subtitle_limit: 30 },
    description_terms_not_in_title_or_subtitle: missing.slice(0, DESCRIPTION_TERMS).map(([term]) => term),
  };
  if (subtitle !== undefined) result.subtitle = subtitle;
  return result;
}

// An English name of a locale code, or nothing for a code no table knows.
const languageNames = new Intl.DisplayNames(['en'], { type: 'language', fallback: 'none' });
export function localeDisplayName(code) {
  if (LOCALE_NAMES[code]) return LOCALE_NAMES[code];
  try {
    const name = languageNames.of(code);
    return name && name !== code ? name : undefined;
  } catch {
    return undefined;
  }
}

function entryFor(locale, status, fields) {
  const entry = { locale };
  const name = localeDisplayName(locale);
  if (name) entry.name = name;
  entry.storefront = mainStorefront(locale);
  entry.status = status;
  entry.reach = reachOf(locale);
  if (fields) entry.fields = fields;
  return entry;
}

// What the public store page shows in the locale's storefront, when the store
// lists the locale's language among the app's languages.
async function publicLocale(ctx, appId, locale, signal) {
  const country = countryOf(locale);
  const app = (await ctx.store.lookup([appId], country, { signal, pageData: true })).get(appId);
  const language = locale.split('-')[0].toUpperCase();
  if (!app || !(app.languages ?? []).map((l) => String(l).toUpperCase()).includes(language)) return entryFor(locale, 'not_localized');
  const fields = { name: app.name ?? '', description: app.description ?? '' };
  try {
    const page = await ctx.store.page(appId, country, { signal });
    if (page?.subtitle) fields.subtitle = page.subtitle;
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not read the store page of app ${appId} in ${country}: ${err?.message ?? err}`);
  }
  return entryFor(locale, 'public_localized', fields);
}

// Every listing language of the App Store once: the account's own ones with
// their texts, the candidates as the public page shows them, and the rest
// "unchecked". Without App Store Connect the primary language is always
// checked on the public page, so a translation has a source.
async function listLocalizations(ctx, appId, country, candidates, signal) {
  const locales = [];
  const notes = [];
  let failure = null;
  let ascFailed = false;
  let source = 'app_store';
  let primary = 'en-US';
  const known = new Set();
  if (isConfigured(ctx.config.env, 'asc')) {
    try {
      const raw = await readListing(ctx.config, appId, { signal });
      source = 'app_store_connect';
      primary = raw.app.primary_locale || primary;
      const live = new Set();
      for (const entry of [liveEntry(raw.appInfos), liveEntry(raw.versions)]) {
        if (entry && !EDITABLE_STATES.has(entry.state)) for (const locale of Object.keys(entry.localizations)) live.add(locale);
      }
      const texts = currentTexts(raw);
      for (const locale of [...texts.keys()].sort()) {
        known.add(locale);
        locales.push(entryFor(locale, live.has(locale) ? 'live' : 'in_next_version', texts.get(locale)));
      }
    } catch (err) {
      if (signal?.aborted) throw err;
      failure = err;
      ascFailed = true;
      notes.push(`App Store Connect couldn't be read: ${err?.message ?? err}`);
    }
  }
  const checks = source === 'app_store_connect' || candidates.includes(primary) ? candidates : [primary, ...candidates];
  for (const locale of checks.slice(0, MAX_LIST_ITEMS)) {
    if (known.has(locale)) continue;
    known.add(locale);
    try {
      locales.push(await publicLocale(ctx, appId, locale, signal));
    } catch (err) {
      if (signal?.aborted) throw err;
      failure ??= err;
      locales.push(entryFor(locale, 'unchecked'));
      notes.push(`The ${countryOf(locale)} store page couldn't be read: ${err?.message ?? err}`);
    }
  }
  // Nothing learnt of what was asked: the reason is the answer. The primary language checked
  // unasked fails quietly, with its note.
  const asked = ascFailed || candidates.length > 0;
  if (failure && asked && locales.every((entry) => entry.status === 'unchecked')) throw failure;
  for (const locale of APP_STORE_LOCALES) {
    if (!known.has(locale)) locales.push(entryFor(locale, 'unchecked'));
  }
  const result = { app_id: String(appId), country, source, primary_locale: primary, locales };
  if (notes.length > 0) result.notes = notes;
  return result;
}
