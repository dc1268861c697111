// Store research tools: the top charts, a developer's whole catalogue, one
// app's prices across storefronts, and its saved chart places by country.
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { appIdFromText } from '../store/page.js';

// The chart names the tools take, and the store's feeds behind them.
export const CHART_FEEDS = {
  top_free: 'topfreeapplications',
  top_paid: 'toppaidapplications',
  top_grossing: 'topgrossingapplications',
  new_apps: 'newapplications',
  new_free: 'newfreeapplications',
  new_paid: 'newpaidapplications',
};
const TOP_CHARTS = ['top_free', 'top_paid', 'top_grossing'];
const LOOKUP_CHUNK = 50;

function putDefined(target, entries) {
  for (const [key, value] of entries) if (value !== undefined) target[key] = value;
  return target;
}

// Chart rows carry no ratings or update dates; a lookup of the same apps adds
// them. The chart stands without it when the lookup fails.
async function withListings(ctx, rows, country, signal) {
  const looked = new Map();
  try {
    for (let i = 0; i < rows.length; i += LOOKUP_CHUNK) {
      const ids = rows.slice(i, i + LOOKUP_CHUNK).map((row) => row.app_id);
      for (const [id, row] of await ctx.store.lookup(ids, country, { signal })) looked.set(id, row);
    }
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not look up the chart's apps: ${err?.message ?? err}`);
  }
  return rows.map((row) => {
    const listing = looked.get(row.app_id);
    const merged = listing ? { ...row, ...listing, position: row.position } : { ...row };
    if (merged.free === undefined && typeof merged.price === 'number') merged.free = merged.price === 0;
    return merged;
  });
}

// The developer that a lookup text names: a developer link or an app (link,
// id or name). Undefined when the text names no app the store knows.
async function developerOfText(ctx, text, country, signal) {
  const developerLink = /\/developer\/(?:[^/?#]*\/)?id(\d{1,19})\b/i.exec(text);
  if (developerLink && /(apps|itunes)\.apple\.com/i.test(text)) {
    return { developerId: Number(developerLink[1]) };
  }
  const linked = appIdFromText(text);
  if (linked !== undefined) {
    const app = (await ctx.store.lookup([linked], country, { signal })).get(linked);
    return app?.developer_id === undefined ? undefined : { developerId: app.developer_id, app };
  }
  const rows = await ctx.store.search(text, country, { signal });
  const wanted = text.toLowerCase();
  // A developer's own name first, then an app's exact name, then the best match.
  const app = rows.find((row) => row.developer?.toLowerCase() === wanted)
    ?? rows.find((row) => row.name?.toLowerCase() === wanted)
    ?? rows[0];
  return app?.developer_id === undefined ? undefined : { developerId: app.developer_id, app };
}

function dayOf(iso) {
  return typeof iso === 'string' ? iso.slice(0, 10) : undefined;
}

// The summary tiles of a catalogue, from its app rows.
export function portfolioOf(apps) {
  const categories = {};
  let total = 0;
  let mostRated = null;
  let free = 0;
  let paid = 0;
  const releases = [];
  for (const app of apps) {
    if (app.category) categories[app.category] = (categories[app.category] ?? 0) + 1;
    const ratings = Number.isFinite(app.rating_count) ? app.rating_count : 0;
    total += ratings;
    if (app.name && (mostRated === null || ratings > mostRated.ratings)) mostRated = { name: app.name, ratings };
    if (app.free === true) free += 1;
    else if (app.free === false) paid += 1;
    const released = dayOf(app.release_date);
    if (released) releases.push(released);
  }
  releases.sort();
  return putDefined({ app_count: apps.length, categories, total_rating_count: total, free_apps: free, paid_apps: paid }, [
    ['most_rated_app', mostRated?.name],
    ['earliest_release', releases[0]],
    ['latest_release', releases.at(-1)],
  ]);
}

export function register(registry) {
  registry.define({
    name: 'get_top_apps',
    title: 'Top charts',
    description: "One of the App Store's top charts (free, paid or grossing) in one storefront, in chart order, with each app's ratings and last update.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        chart_type: { type: 'string', enum: TOP_CHARTS, description: 'Which chart: top_free, top_paid or top_grossing (default top_free).' },
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 200, description: 'Most apps to return, from the top (default 100).' },
      },
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const chart = args.chart_type ?? 'top_free';
      const limit = args.limit ?? 100;
      const rows = (await ctx.store.chart(country, { feed: CHART_FEEDS[chart], limit, signal })).slice(0, limit);
      return { chart_type: chart, country, results: await withListings(ctx, rows, country, signal) };
    },
  });

  registry.define({
    name: 'get_developer_apps',
    title: "A developer's apps",
    description: "Everything one developer publishes in a storefront, with a summary of the catalogue. Name the developer by one of its apps (App Store link, app id or name), by a developer link, or by developer_id.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app: { type: ['string', 'integer'], maxLength: 500, description: 'An app of the developer: App Store link, app id or app name; or a developer link.' },
        developer_id: appIdSchema,
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 200, description: 'Most apps to list (default 100).' },
      },
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      let developerId;
      if (args.developer_id !== undefined) {
        developerId = parseAppId(args.developer_id, 'developer_id');
      } else {
        const text = args.app === undefined ? '' : String(args.app).trim();
        if (text === '') throw ToolError.validation('Give "app" (an App Store link, app id or app name) or "developer_id".');
        const found = await developerOfText(ctx, text, country, signal);
        if (!found) {
          throw new ToolError('APP_NOT_FOUND', `No app matching “${text.slice(0, 100)}” was found in the ${country} storefront, so its developer is unknown.`, {
            hint: 'Check the link, app id or name, or look the developer up by developer id.',
          });
        }
        developerId = found.developerId;
      }
      const developer = await ctx.store.developer(developerId, country, { signal });
      if (!developer) {
        throw new ToolError('RESOURCE_NOT_FOUND', `No developer with id ${developerId} was found in the ${country} storefront.`, {
          hint: 'Check the developer id and the storefront.',
        });
      }
      const apps = developer.apps.slice(0, args.limit ?? 100);
      return putDefined({ developer_id: developerId, country, apps, portfolio: portfolioOf(developer.apps) }, [
        ['developer_name', developer.name],
      ]);
    },
  });
}
