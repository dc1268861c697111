// Store research tools: the top charts, a developer's whole catalogue, one
// app's prices across storefronts, and its saved chart places by country.
import { appIdSchema, countrySchema, READS_RECORDS, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError, toToolError } from '../errors.js';
import { appIdFromText } from '../store/page.js';
import { genreIdOf, genreName } from '../store/genres.js';
import { CHART_FEEDS, OVERALL } from '../store/charts.js';
import { PPP_AS_OF, RATES_AS_OF, pppInternationalUsd, toUsd } from '../store/rates.js';

const TOP_CHARTS = ['top_free', 'top_paid', 'top_grossing'];
const MAX_MAP_COMPETITORS = 100;

// The storefronts the chart map lists, in this order, with their English names.
export const MAP_COUNTRIES = [
  ['US', 'United States'], ['GB', 'United Kingdom'], ['CA', 'Canada'], ['AU', 'Australia'], ['DE', 'Germany'],
  ['FR', 'France'], ['IT', 'Italy'], ['ES', 'Spain'], ['JP', 'Japan'], ['KR', 'South Korea'],
  ['BR', 'Brazil'], ['MX', 'Mexico'], ['IN', 'India'], ['NL', 'Netherlands'], ['SE', 'Sweden'],
  ['NO', 'Norway'], ['DK', 'Denmark'], ['FI', 'Finland'], ['CH', 'Switzerland'], ['AT', 'Austria'],
  ['BE', 'Belgium'], ['IE', 'Ireland'], ['NZ', 'New Zealand'], ['SG', 'Singapore'], ['HK', 'Hong Kong'],
  ['TW', 'Taiwan'], ['CN', 'China mainland'], ['RU', 'Russia'], ['TR', 'Türkiye'], ['PL', 'Poland'],
  ['PT', 'Portugal'], ['ZA', 'South Africa'], ['AE', 'United Arab Emirates'], ['SA', 'Saudi Arabia'], ['ID', 'Indonesia'],
  ['TH', 'Thailand'], ['PH', 'Philippines'], ['MY', 'Malaysia'], ['VN', 'Vietnam'], ['IL', 'Israel'],
  ['AR', 'Argentina'], ['CL', 'Chile'], ['CO', 'Colombia'], ['EG', 'Egypt'], ['NG', 'Nigeria'],
  ['UA', 'Ukraine'], ['CZ', 'Czechia'], ['SK', 'Slovakia'], ['HR', 'Croatia'], ['HU', 'Hungary'],
  ['RO', 'Romania'], ['GR', 'Greece'], ['SI', 'Slovenia'], ['BD', 'Bangladesh'], ['PK', 'Pakistan'],
];
const COUNTRY_NAMES = new Map(MAP_COUNTRIES);

// "overall" (the whole store), a category name or a genre id.
function parseGenre(value) {
  if (value === undefined || value === null || (typeof value === 'string' && /^\s*(overall)?\s*$/i.test(value))) return OVERALL;
  const byId = typeof value === 'number' ? value : /^\s*\d+\s*$/.test(String(value)) ? Number(value) : undefined;
  if (byId !== undefined && genreName(byId)) return byId;
  const byName = genreIdOf(String(value).trim());
  if (byName !== undefined) return byName;
  throw ToolError.validation(`"genre" must be "overall", a store category such as "Health & Fitness", or its genre id.`);
}

// One storefront of the map from the latest saved reading there, if any.
export function mapCountry(country, reading, appId, competitorIds) {
  const entry = { country, name: COUNTRY_NAMES.get(country) ?? country };
  if (!reading) {
    entry.status = 'not_measured';
    entry.competitors = competitorIds.map((id) => ({ app_id: id, position: null }));
    return entry;
  }
  entry.status = 'measured';
  entry.observed_at = reading.seenAt;
  const own = reading.positions.get(appId);
  if (own !== undefined) entry.app_position = own;
  entry.competitors = competitorIds.map((id) => ({ app_id: id, position: reading.positions.get(id) ?? null }));
  return entry;
}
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
      anyOf: [{ required: ['app'] }, { required: ['developer_id'] }],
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

  registry.define({
    name: 'get_country_chart_map',
    title: 'Chart places by country',
    description: "An app's place, and its competitors' places, in one App Store chart in each storefront, from the chart readings the watch sync saved. A storefront without a saved reading is not_measured; this asks the store nothing.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        competitor_ids: { type: 'array', items: appIdSchema, maxItems: MAX_MAP_COMPETITORS, description: 'Competitor app ids whose places to list beside the app, in this order.' },
        chart: { type: 'string', enum: Object.keys(CHART_FEEDS), description: 'Which chart (default top_free).' },
        genre: { type: ['string', 'integer'], maxLength: 60, description: '"overall" for the whole store (the default), or a store category name or genre id.' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const competitorIds = [...new Set((args.competitor_ids ?? []).map((value, i) => parseAppId(value, `competitor_ids[${i}]`)))];
      const chart = args.chart ?? 'top_free';
      const genre = parseGenre(args.genre);
      const readings = await ctx.read(({ rivals }) => rivals.latestCharts(chart, genre), { signal });
      const countries = MAP_COUNTRIES.map(([code]) => mapCountry(code, readings.get(code), appId, competitorIds));
      // Storefronts outside the usual list that have readings come last.
      for (const code of [...readings.keys()].filter((code) => !COUNTRY_NAMES.has(code)).sort()) {
        countries.push(mapCountry(code, readings.get(code), appId, competitorIds));
      }
      return { app_id: appId, chart, genre: genre === OVERALL ? 'overall' : genre, countries };
    },
  });
}
