// Finding competitors: store search by name or link, the store page's similar
// apps with inferred rivals, the words apps share in their titles, and the
// product profile that steers the suggestions.
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { appIdFromText } from '../store/page.js';
import { STOPWORDS, brandWords } from '../tracking/discover.js';
import { askAI } from '../agent.js';

const textSchema = (maxLength) => ({ type: 'string', maxLength });
const MAX_SEARCH_TERMS = 3;

async function pageOf(ctx, appId, country, signal) {
  try {
    return await ctx.store.page(appId, country, { signal });
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not read the store page of app ${appId}: ${err?.message ?? err}`);
    return {};
  }
}

// The subtitle last seen for each app: a competitor's from its snapshots, the
// own app's from its recorded listing.
export async function knownSubtitles(ctx, ids, country, signal) {
  return ctx.read(({ rivals, listings }) => {
    const out = new Map();
    for (const id of ids) {
      const recorded = rivals.latest(id, country).subtitle;
      if (typeof recorded === 'string' && recorded !== '') { out.set(id, recorded); continue; }
      for (const [locale, fields] of listings.latestByLocale(id)) {
        if (typeof fields.subtitle === 'string' && fields.subtitle.trim() && locale.split('-').at(-1).toUpperCase() === country) out.set(id, fields.subtitle.trim());
      }
    }
    return out;
  }, { signal });
}

// Words of a title and subtitle: lower-case, two letters or more, without
// filler words, in order of first use.
export function titleWords(...texts) {
  const out = [];
  for (const text of texts) {
    for (const word of (typeof text === 'string' ? text.toLowerCase() : '').match(/[\p{L}\p{N}]+/gu) ?? []) {
      if (word.length < 2 || STOPWORDS.has(word) || /^\d+$/.test(word) || out.includes(word)) continue;
      out.push(word);
    }
  }
  return out;
}

// Which words the apps share: per app, the words a target lacks that others
// use, and the words most of them use. Another app's brand ("striderun", its
// maker's name) is no word to take up, so neither list offers one.
export function keywordOverlap(apps, targetId) {
  const perApp = apps.map((app) => ({ id: app.app_id, name: app.name ?? `App ${app.app_id}`, terms: titleWords(app.name, app.subtitle) }));
  const brands = brandWords(apps, { uniqueNames: false });
  const users = new Map();
  for (const app of perApp) for (const term of app.terms) if (!brands.has(term)) users.set(term, (users.get(term) ?? 0) + 1);
  const byUse = (a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
  const target = perApp.find((app) => app.id === targetId);
  const out = { per_app: perApp };
  if (target) {
    const own = new Set(target.terms);
    out.gap_terms_for_target = [...users].filter(([term]) => !own.has(term)).sort(byUse).map(([term, n]) => ({ term, used_by_others: n }));
  } else {
    out.gap_terms_for_target = [];
  }
  const most = Math.max(2, Math.ceil(perApp.length / 2));
  out.shared_by_most = [...users].filter(([, n]) => n >= most).sort(byUse).map(([term, n]) => ({ term, apps: n }));
  const pairs = [];
  const others = target ? perApp.filter((app) => app !== target).map((app) => [target, app]) : perApp.flatMap((a, i) => perApp.slice(i + 1).map((b) => [a, b]));
  for (const [a, b] of others) pairs.push({ a: a.id, b: b.id, shared: a.terms.filter((term) => b.terms.includes(term)) });
  out.pairs = pairs;
  return out;
}

// The overlap of the apps' titles and subtitles as the store shows them now; the
// listing-improvement task reads the same words, so both name the same missing ones.
export async function overlapOf(ctx, { target, others, country, signal }) {
  const ids = [...new Set(target ? [target, ...others] : others)];
  const rows = await ctx.store.lookup(ids, country, { signal });
  const subtitles = await knownSubtitles(ctx, ids, country, signal);
  // An app never synced has no subtitle on record: its page tells it.
  for (const id of ids) {
    if (!rows.has(id) || subtitles.has(id)) continue;
    const page = await pageOf(ctx, id, country, signal);
    if (page.subtitle) subtitles.set(id, page.subtitle);
  }
  const apps = ids.filter((id) => rows.has(id)).map((id) => ({ ...rows.get(id), subtitle: subtitles.get(id) }));
  if (target && !rows.has(target)) throw ToolError.appNotFound(target, country);
  return { country, ...keywordOverlap(apps, target), not_found: ids.filter((id) => !rows.has(id)) };
}

const PROFILE_LIMITS = { summary: 600, core_mechanic: 600, owner_notes: 2000 };

const NO_PROFILE_AI = 'Connect an AI in Settings → AI to write a profile from your listing, or describe your app yourself.';

const PROFILE_SYSTEM = [
  'You describe an App Store app for a competitor search, from its own listing.',
  'Answer JSON only: {"summary": "...", "core_mechanic": "...", "search_terms": [...]}.',
  `"summary": what the app does for its users, one or two plain sentences (at most ${600} characters).`,
  '"core_mechanic": the one thing people use it for, a short phrase.',
  '"search_terms": 3 to 8 searches people type to find apps like it, lower case, 2 to 60 characters each, never the app\'s own name.',
].join(' ');

const PROFILE_SCHEMA = {
  type: 'object',
  properties: {
    summary: { type: 'string' },
    core_mechanic: { type: 'string' },
    search_terms: { type: 'array', items: { type: 'string' }, maxItems: 8 },
  },
  required: ['summary', 'search_terms'],
};

const cut = (text, limit) => (typeof text === 'string' ? [...text.trim()].slice(0, limit).join('') : '');

// A profile written by the user's AI from the listing as the store shows it
// now. What only the owner says (owner notes, apps that are not competitors)
// is kept; the profile is the AI's, not the owner's, until they save it.
async function rewriteProfile(ctx, id, country, signal) {
  const row = (await ctx.store.lookup([id], country, { signal, descriptionChars: 4000 })).get(id);
  if (!row) throw new ToolError('APP_NOT_FOUND', `The App Store has no app ${id} in the ${country} storefront.`);
  const page = await pageOf(ctx, id, country, signal);
  const listing = [
    `Name: ${row.name ?? ''}`,
    page.subtitle ? `Subtitle: ${page.subtitle}` : null,
    row.category ? `Category: ${row.category}` : null,
    `Description:\n${row.description ?? ''}`,
  ].filter(Boolean).join('\n');
  const answer = await askAI(ctx, { system: PROFILE_SYSTEM, prompt: listing, schema: PROFILE_SCHEMA, purpose: 'write a profile from your listing' }, signal);
  if (!answer) return null;
  const terms = (Array.isArray(answer.search_terms) ? answer.search_terms : [])
    .filter((term) => typeof term === 'string')
    .map((term) => cut(term, 60).toLowerCase())
    .filter((term) => [...term].length >= 2);
  const written = {
    summary: cut(answer.summary, PROFILE_LIMITS.summary),
    core_mechanic: cut(answer.core_mechanic, PROFILE_LIMITS.core_mechanic),
    search_terms: [...new Set(terms)].slice(0, 8),
  };
  if (written.summary === '') throw new ToolError('SERVICE_UNAVAILABLE', "Your AI connection couldn't write a profile from your listing: its answer had no summary.");
  const now = ctx.now().toISOString();
  return ctx.write(({ profiles }) => {
    const before = profiles.read(id)?.profile ?? {};
    profiles.save(id, { ...written, not_competitors: before.not_competitors ?? [], owner_notes: before.owner_notes ?? '' }, false, now);
    return profiles.read(id);
  }, { signal });
}

function profileView(stored) {
  if (!stored) return { confirmed_by_owner: false };
  return { profile: stored.profile, confirmed_by_owner: stored.confirmed, updated_at: stored.updated_at };
}

// Search terms for inferred rivals: the profile's, else the words of the
// app's name and subtitle.
function inferTerms(profile, row, subtitle) {
  const given = (profile?.search_terms ?? []).map((t) => String(t).trim().toLowerCase()).filter(Boolean);
  if (given.length > 0) return given.slice(0, MAX_SEARCH_TERMS);
  const words = titleWords(row?.name, subtitle);
  return words.length > 1 ? [words.slice(0, 2).join(' '), ...words.slice(2, MAX_SEARCH_TERMS + 1)].slice(0, MAX_SEARCH_TERMS) : words;
}

function excluded(profile, row) {
  const name = (row.name ?? '').toLowerCase();
  return (profile?.not_competitors ?? []).some((text) => {
    const t = String(text).trim().toLowerCase();
    return t !== '' && (name.includes(t) || String(row.app_id) === t);
  });
}

export function register(registry) {
  registry.define({
    name: 'search_apps',
    title: 'Search apps',
    description: 'Find App Store apps by name, or by a pasted App Store link or app id, in one storefront. Results in the store\'s order with their place.',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        keyword: { type: 'string', maxLength: 500, description: 'An app name or search words, an App Store link, or an app id.' },
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 200, description: 'Most results to return (default 10).' },
      },
      required: ['keyword'],
    },
    nonBlank: { keyword: 'The search text is empty. Type an app name or paste its App Store link.' },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const text = args.keyword.trim();
      const linked = appIdFromText(text);
      if (linked !== undefined) {
        const row = (await ctx.store.lookup([linked], country, { signal })).get(linked);
        return { results: row ? [{ ...row, position: 1 }] : [], matched_by: 'link', country };
      }
      const rows = await ctx.store.search(text, country, { signal });
      return { results: rows.slice(0, args.limit ?? 10).map((row, i) => ({ ...row, position: i + 1 })), matched_by: 'name', country };
    },
  });

  registry.define({
    name: 'get_similar_apps',
    title: 'Similar apps',
    description: 'Apps related to one app: the "You Might Also Like" list of its App Store page, and with include_inferred the apps that also answer its search terms, as suggested competitors.',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app: appIdSchema,
        country: countrySchema,
        include_inferred: { type: 'boolean', description: 'Also search for rivals with the product profile\'s search terms.' },
        max_inferred: { type: 'integer', minimum: 1, maximum: 100, description: 'Most inferred rivals (default 20).' },
      },
      required: ['app'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app, 'app');
      const country = parseCountry(args.country);
      const page = await pageOf(ctx, id, country, signal);
      const similarIds = (page.similar ?? []).map((app) => app.app_id).filter((other) => other !== id);
      const lookedUp = await ctx.store.lookup([id, ...similarIds].slice(0, 200), country, { signal });
      const direct = similarIds.filter((other) => lookedUp.has(other)).map((other) => lookedUp.get(other));
      const result = { app_id: id, country, direct_recommendations: direct };
      if (args.include_inferred !== true) return result;

      const stored = await ctx.read(({ profiles }) => profiles.read(id), { signal });
      const profile = stored?.profile;
      const own = lookedUp.get(id);
      const terms = inferTerms(profile, own, page.subtitle);
      const hits = new Map();
      for (const term of terms) {
        const rows = await ctx.store.search(term, country, { signal });
        rows.slice(0, 25).forEach((row, i) => {
          if (row.app_id === id) return;
          if (!hits.has(row.app_id)) hits.set(row.app_id, { row, terms: [], best: i + 1 });
          const hit = hits.get(row.app_id);
          hit.terms.push(term);
          hit.best = Math.min(hit.best, i + 1);
        });
      }
      const similarSet = new Set(similarIds);
      for (const row of direct) if (!hits.has(row.app_id)) hits.set(row.app_id, { row, terms: [], best: 99 });
      const sameCategory = (row) => Boolean(own?.category && row.category === own.category);
      const ranked = [...hits.values()]
        .filter(({ row }) => !excluded(profile, row))
        .map((hit) => ({ ...hit, weight: hit.terms.length * 2 + (similarSet.has(hit.row.app_id) ? 2 : 0) + (sameCategory(hit.row) ? 1 : 0) - hit.best / 100 }))
        .sort((a, b) => b.weight - a.weight || a.row.app_id - b.row.app_id)
        .slice(0, args.max_inferred ?? 20);
      result.competitor_recommendations = ranked.map(({ row, terms: matched, best }) => {
        const onPage = similarSet.has(row.app_id);
        const type = (onPage || matched.length >= 2) && sameCategory(row) ? 'direct' : 'alternative';
        const reasons = [];
        if (matched.length > 0) reasons.push(`ranks #${best} for ${matched.map((t) => `“${t}”`).join(', ')}`);
        if (onPage) reasons.push('listed under “You Might Also Like” on this app\'s page');
        return { ...row, competitor_type: type, relevance_evidence: { reason: reasons.join('; '), search_terms: matched }, same_core_mechanic: matched.length >= 2 };
      });
      result.search_terms_used = terms;
      return result;
    },
  });

  registry.define({
    name: 'compare_keyword_overlap',
    title: 'Keyword overlap',
    description: 'The words each app uses in its title and subtitle, the words a target app lacks that the others use, and the words most of them share.',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_ids: { type: 'array', items: appIdSchema, minItems: 1, maxItems: 10, description: 'App Store app ids (1-10) to compare.' },
        country: countrySchema,
        target_app_id: appIdSchema,
      },
      required: ['app_ids'],
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const target = args.target_app_id === undefined ? null : parseAppId(args.target_app_id, 'target_app_id');
      const others = args.app_ids.map((value, i) => parseAppId(value, `app_ids[${i}]`)).filter((id) => id !== target);
      return overlapOf(ctx, { target, others, country, signal });
    },
  });

  registry.define({
    name: 'get_product_profile',
    title: 'Product profile',
    description: 'What your app does, in your words: summary, core mechanic, search terms and apps that are not competitors. Suggestions use it.',
    // With "refresh" the user's AI writes the profile anew over the stored one.
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: { app_id: appIdSchema, country: countrySchema, refresh: { type: 'boolean', description: "Read the listing again and have the user's AI write the profile from it (replacing the summary, mechanic and search terms)." } },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app_id);
      if (args.refresh === true) {
        const written = await rewriteProfile(ctx, id, parseCountry(args.country), signal);
        if (written) return profileView(written);
        // Without an AI connection the stored profile stays, with a word on how to get one.
        const view = profileView(await ctx.read(({ profiles }) => profiles.read(id), { signal }));
        view.note = NO_PROFILE_AI;
        return view;
      }
      return profileView(await ctx.read(({ profiles }) => profiles.read(id), { signal }));
    },
  });

  registry.define({
    name: 'update_product_profile',
    title: 'Update the product profile',
    description: 'Save what your app does, as you describe it. Suggested competitors use it from then on.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        country: countrySchema,
        summary: { ...textSchema(PROFILE_LIMITS.summary), description: 'What the app does, in a sentence or two.' },
        core_mechanic: { ...textSchema(PROFILE_LIMITS.core_mechanic), description: 'The one thing people use the app for.' },
        search_terms: { type: 'array', maxItems: 8, items: { type: ['string', 'number'], maxLength: 60 }, description: 'Up to 8 terms people search to find apps like this one.' },
        not_competitors: { type: 'array', maxItems: 8, items: textSchema(120), description: 'Up to 8 apps (names or ids) that look alike but are not competitors.' },
        owner_notes: { ...textSchema(PROFILE_LIMITS.owner_notes), description: 'Anything else suggestions should know.' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal, approved }) {
      const id = parseAppId(args.app_id);
      const now = ctx.now().toISOString();
      return ctx.write(({ profiles }) => {
        const before = profiles.read(id)?.profile ?? {};
        const profile = {
          summary: (args.summary ?? before.summary ?? '').trim(),
          core_mechanic: (args.core_mechanic ?? before.core_mechanic ?? '').trim(),
          search_terms: (args.search_terms ?? before.search_terms ?? []).map((t) => String(t).trim()).filter(Boolean),
          not_competitors: (args.not_competitors ?? before.not_competitors ?? []).map((t) => t.trim()).filter(Boolean),
          owner_notes: (args.owner_notes ?? before.owner_notes ?? '').trim(),
        };
        // Only the owner, in the app, confirms a profile; a text an AI client saved is not theirs.
        profiles.save(id, profile, approved === true, now);
        return profileView(profiles.read(id));
      }, { signal });
    },
  });
}
