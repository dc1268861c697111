// The user's own listing from App Store Connect, and the changes the engine saw in it.
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { knownSubtitles, titleWords } from './competitors.js';
import { readListing } from '../integrations/asc.js';
import { listingView, liveTexts } from '../tracking/listing.js';

const localeSchema = { type: 'string', maxLength: 20, description: 'A listing locale such as "en-US".' };

export function register(registry) {
  registry.define({
    name: 'get_my_listing',
    title: 'My listing',
    description: "Your app's listing texts as App Store Connect holds them: app infos and recent versions, in one locale (the primary one unless asked). Each reading that finds the live texts changed is kept for list_listing_versions.",
    annotations: READS_STORE,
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
