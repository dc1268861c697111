// Store research tools: the top charts, a developer's whole catalogue, one
// app's prices across storefronts, and its saved chart places by country.
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError, toToolError } from '../errors.js';
import { appIdFromText } from '../store/page.js';
import { PPP_AS_OF, RATES_AS_OF, pppInternationalUsd, toUsd } from '../store/rates.js';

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
// Once the store refuses or can't be reached, the storefronts left fail at once.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);
const MAX_PRICING_COUNTRIES = 60;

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

// One storefront's prices of an app row; the listing's own currency, then the
// estimates from the built-in tables.
export function storefrontPrice(country, row) {
  if (!row) return { country, listed: false };
  const entry = { country, listed: true };
  if (typeof row.price !== 'number') return entry;
  entry.price_local = row.price;
  if (row.currency) {
    entry.currency = row.currency;
    putDefined(entry, [
      ['price_usd', toUsd(row.price, row.currency)],
      ['ppp_adjusted_price_intl_usd_estimate', pppInternationalUsd(row.price, row.currency, country)],
    ]);
  }
  return entry;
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

  registry.define({
    name: 'get_regional_pricing',
    title: 'Prices across storefronts',
    description: "One app's upfront price in each storefront asked for, in the local currency, with estimates in US dollars and purchasing-power-adjusted international dollars from built-in tables (not live exchange rates).",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        countries: { type: 'array', items: countrySchema, minItems: 1, maxItems: MAX_PRICING_COUNTRIES, description: 'Storefront codes to price, in the order the rows come back.' },
        base: countrySchema,
      },
      required: ['app_id', 'countries'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const countries = [...new Set(args.countries.map((value, i) => parseCountry(value, `countries[${i}]`)))];
      const base = args.base === undefined ? (countries.includes('US') ? 'US' : countries[0]) : parseCountry(args.base, 'base');
      const storefronts = [];
      let stopped = null;
      let firstFailure = null;
      for (const country of countries) {
        if (stopped) {
          storefronts.push({ country, error: stopped.message });
          continue;
        }
        try {
          const row = (await ctx.store.lookup([appId], country, { signal })).get(appId);
          storefronts.push(storefrontPrice(country, row));
        } catch (err) {
          if (signal?.aborted) throw err;
          const failure = toToolError(err);
          firstFailure ??= failure;
          if (STOPPING_CODES.has(failure.code)) stopped = failure;
          storefronts.push({ country, error: failure.message });
        }
      }
      // Nothing priced at all is a failure to report, not a table of errors.
      if (firstFailure && storefronts.every((entry) => entry.error !== undefined)) throw firstFailure;
      const baseUsd = storefronts.find((entry) => entry.country === base)?.price_usd;
      if (Number.isFinite(baseUsd) && baseUsd > 0) {
        for (const entry of storefronts) {
          if (Number.isFinite(entry.price_usd)) entry.vs_base_percent_estimate = Math.round((entry.price_usd / baseUsd - 1) * 1000) / 10;
        }
      }
      return {
        app_id: appId,
        base,
        storefronts,
        estimates: {
          rates_as_of: RATES_AS_OF,
          ppp_as_of: PPP_AS_OF,
          note: `US-dollar figures use built-in exchange rates of ${RATES_AS_OF} and purchasing-power factors of ${PPP_AS_OF}; they are estimates, not today's rates.`,
        },
      };
    },
  });
}
