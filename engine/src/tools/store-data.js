// Store data tools: app details, side-by-side rows, ownership and data sources.
import { appIdSchema, countrySchema, READS_RECORDS, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { verifyOwnership } from '../integrations/asc.js';
import { dataCapabilitiesAnswer } from '../integrations/credentials.js';
import { knownSubtitles } from './competitors.js';

// Names seen in the store label watch-list entries later; a failure to note
// them must not fail the lookup itself.
async function rememberApps(ctx, rows, country, signal) {
  const now = ctx.now().toISOString();
  try {
    await ctx.write(({ apps }) => {
      for (const row of rows) apps.remember(row, country, now);
    }, { signal });
  } catch (err) {
    if (!signal?.aborted) ctx.log(`could not note app names: ${err?.message ?? err}`);
  }
}

// The store's feeds don't carry subtitles. For the user's own app the live
// listing read from App Store Connect does: the locale of the storefront's
// region ("de-DE" for DE) gives it.
async function ownSubtitle(ctx, appId, country, signal) {
  try {
    const texts = await ctx.read(({ listings }) => listings.latestByLocale(appId), { signal });
    for (const [locale, fields] of texts) {
      const subtitle = typeof fields.subtitle === 'string' ? fields.subtitle.trim() : '';
      if (subtitle && locale.split('-').at(-1).toUpperCase() === country) return subtitle;
    }
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not read the recorded listing of app ${appId}: ${err?.message ?? err}`);
  }
  return undefined;
}

// How the app earns, from its price and the in-app purchases its page lists.
// `iap` is undefined when the page wasn't read: then only the price speaks.
export function monetizationOf(app, iap) {
  const paid = typeof app.price === 'number' && app.price > 0;
  const sells = Array.isArray(iap) && iap.length > 0;
  const out = { model: paid ? (sells ? 'paid_with_in_app_purchases' : 'paid') : (sells ? 'freemium' : 'free') };
  if (Array.isArray(iap)) out.in_app_purchases = iap.map(({ name, price }) => ({ name, price }));
  return out;
}

// Newest first. Without the page's history the current version is all there is.
export function versionHistoryOf(app, versions) {
  if (Array.isArray(versions) && versions.length > 0) return versions;
  if (!app.version) return [];
  const entry = { version: app.version };
  if (app.last_updated) entry.date = app.last_updated;
  if (app.release_notes) entry.notes = app.release_notes;
  return [entry];
}

export function register(registry) {
  registry.define({
    name: 'get_app_details',
    title: 'App details',
    description: 'Public App Store listing of one app in one storefront: name, developer, category, rating, price, version, icon and more.',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app: appIdSchema,
        country: countrySchema,
        include_page_data: { type: 'boolean', description: 'Also return description, screenshots, languages and release notes.' },
      },
      required: ['app'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app, 'app');
      const country = parseCountry(args.country);
      // The detail sheet sends no flag and wants the page's extras; callers
      // that only need rows say false.
      const withPage = args.include_page_data !== false;
      const rows = await ctx.store.lookup([id], country, { signal, pageData: args.include_page_data === true, details: true });
      const app = rows.get(id);
      if (!app) throw ToolError.appNotFound(id, country);
      await rememberApps(ctx, [app], country, signal);
      const subtitle = await ownSubtitle(ctx, id, country, signal);
      if (subtitle) app.subtitle = subtitle;
      let page = null;
      if (withPage) {
        // The web page adds what the feeds lack; the lookup stands without it.
        try {
          page = await ctx.store.page(id, country, { signal });
          if (!app.subtitle && page.subtitle) app.subtitle = page.subtitle;
          if (page.iap) app.in_app_purchases = page.iap;
          if (page.similar) app.similar_app_ids = page.similar.map((other) => other.app_id);
        } catch (err) {
          if (signal?.aborted) throw err;
          ctx.log(`could not read the store page of app ${id}: ${err?.message ?? err}`);
        }
      }
      if (!app.subtitle) {
        const recorded = (await knownSubtitles(ctx, [id], country, signal)).get(id);
        if (recorded) app.subtitle = recorded;
      }
      return { app, country, monetization: monetizationOf(app, page?.iap), version_history: versionHistoryOf(app, page?.versions) };
    },
  });

  registry.define({
    name: 'compare_apps',
    title: 'Compare apps',
    description: 'Listing rows for up to 10 apps in one storefront, in the order asked. Apps the store does not know are listed under not_found.',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        apps: { type: 'array', items: appIdSchema, minItems: 1, maxItems: 10, description: 'App Store app ids (1-10), in the order the rows come back.' },
        country: countrySchema,
        description_chars: { type: 'integer', minimum: 0, description: 'Characters of each description to include; 0 for none.' },
      },
      required: ['apps'],
    },
    async handler(args, { ctx, signal }) {
      const ids = [...new Set(args.apps.map((value, i) => parseAppId(value, `apps[${i}]`)))];
      const country = parseCountry(args.country);
      const rows = await ctx.store.lookup(ids, country, { signal, descriptionChars: args.description_chars ?? 0 });
      const apps = ids.filter((id) => rows.has(id)).map((id) => rows.get(id));
      await rememberApps(ctx, apps, country, signal);
      // Subtitles as the last sync saw them (the feeds carry none).
      const subtitles = await knownSubtitles(ctx, apps.map((app) => app.app_id), country, signal);
      for (const app of apps) if (subtitles.has(app.app_id)) app.subtitle = subtitles.get(app.app_id);
      return { apps, not_found: ids.filter((id) => !rows.has(id)), country };
    },
  });

  registry.define({
    name: 'verify_app_ownership',
    title: 'Verify app ownership',
    description: "Whether an app belongs to the connected App Store Connect account.",
    annotations: READS_STORE,
    inputSchema: { properties: { app_id: appIdSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      return verifyOwnership(ctx.config, parseAppId(args.app_id), { signal });
    },
  });

  registry.define({
    name: 'get_data_capabilities',
    title: 'Data sources',
    description: 'The data sources this engine can use, whether each is configured, and what is missing without it.',
    annotations: READS_RECORDS,
    inputSchema: { properties: {} },
    async handler(_args, { ctx }) {
      return dataCapabilitiesAnswer(ctx.config.env);
    },
  });
}
