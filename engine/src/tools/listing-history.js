// The history of the user's own listing: its saved versions, naming and
// comparing them, restoring one as a staged change (never a write of its own),
// and what a change did to the product page's daily figures.
import { appIdSchema, countrySchema, MAX_LIST_ITEMS, IMPORTS_TO_RECORDS, READS_RECORDS } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { readListing, readScreenshots } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import { liveTexts, liveEntry } from '../tracking/listing.js';
import { FIELDS } from '../changes/fields.js';
import { propose } from '../changes/lifecycle.js';
import { countryOf } from './changes.js';
import { observedWindows, compareVersions, manualText, impactOf, RESTORABLE } from '../tracking/listing-history.js';

const localeSchema = { type: 'string', maxLength: 20, description: 'A listing locale such as "en-US".' };
const versionIdSchema = { type: ['integer', 'string'], maxLength: 20, description: 'The id of a saved listing version, as list_listing_versions gives it.' };
const DAY = /^\d{4}-\d{2}-\d{2}$/;

function parseVersionId(value, argName = 'id') {
  const text = typeof value === 'number' ? String(value) : String(value ?? '').trim();
  if (!/^\d{1,15}$/.test(text) || Number(text) <= 0) throw ToolError.validation(`"${argName}" must be the id of a saved listing version (a positive whole number).`);
  return Number(text);
}

function missingVersion(id) {
  return new ToolError('RESOURCE_NOT_FOUND', `There is no saved listing version ${id}.`, { hint: 'Reload the listing history.' });
}

async function requireVersion(ctx, id, signal) {
  const version = await ctx.read(({ listings }) => listings.get(id), { signal });
  if (!version) throw missingVersion(id);
  return version;
}

// Screenshots of the live version by locale, read only for the locales asked for.
async function liveScreenshots(ctx, raw, locales, signal) {
  const version = liveEntry(raw.versions);
  const byLocale = new Map();
  if (!version) return byLocale;
  for (const locale of locales) {
    const localizationId = version.localization_ids?.[locale];
    if (localizationId) byLocale.set(locale, await readScreenshots(ctx.config, localizationId, { signal }));
  }
  return byLocale;
}

export function register(registry) {
  registry.define({
    name: 'list_listing_versions',
    title: 'Listing history',
    description: "Saved versions of your app's live listing, newest first: when, in which locale, the fields as they were (texts, screenshots, icon), which fields changed against the version before, the name you gave it, and the keyword ranks seen 7 and 14 days after. Version ids grow with time.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        locale: localeSchema,
        limit: { type: 'integer', minimum: 1, maximum: MAX_LIST_ITEMS, description: 'Most recent versions to return (default 100).' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const now = ctx.now();
      const versions = await ctx.read(({ listings, observations }) => {
        const list = listings.recent(appId, { locale: args.locale?.trim() || null, limit: args.limit ?? 100 });
        return list.map((version) => ({ ...version, results: { windows: observedWindows(observations, appId, countryOf(version.locale), version, now) } }));
      }, { signal });
      return { app_id: String(appId), versions };
    },
  });

  registry.define({
    name: 'import_listing_versions',
    title: 'Import listing from App Store Connect',
    description: "Reads your app's live listing from App Store Connect (texts of every locale, screenshots and icon) and saves it as a new version wherever it differs from the last saved one. Changes nothing in App Store Connect.",
    annotations: IMPORTS_TO_RECORDS,
    inputSchema: { properties: { app_id: appIdSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      if (!isConfigured(ctx.config.env, 'asc')) {
        throw new ToolError('AUTHENTICATION_REQUIRED', `App Store Connect isn't connected, so Orvane can't import the listing of app ${appId}.`, { hint: 'Add your App Store Connect key in Integrations.' });
      }
      const raw = await readListing(ctx.config, appId, { signal });
      const texts = liveTexts(raw);
      const shots = await liveScreenshots(ctx, raw, [...texts.keys()], signal);
      const now = ctx.now().toISOString();
      const saved = await ctx.write(({ listings, apps }) => {
        const rows = [];
        for (const [locale, { fields, versionString }] of [...texts].sort(([a], [b]) => a.localeCompare(b))) {
          const all = { ...fields, screenshots: shots.get(locale) ?? [], icon: apps.knownIcon(appId, countryOf(locale)) };
          const row = listings.record(appId, locale, all, { versionString, now, source: 'import' });
          if (row) rows.push(row);
        }
        return rows;
      }, { signal });
      return { app_id: String(appId), imported: saved.length, versions: saved, locales: [...texts.keys()].sort() };
    },
  });

  registry.define({
    name: 'name_listing_version',
    title: 'Name a listing version',
    description: 'Gives a saved listing version a name of your own, or clears it with null.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        id: versionIdSchema,
        name: { type: ['string', 'null'], maxLength: 120, description: 'The name; null or empty text clears it.' },
      },
      required: ['id'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseVersionId(args.id);
      const name = typeof args.name === 'string' && args.name !== '' ? args.name : null;
      const found = await ctx.write(({ listings }) => listings.setName(id, name), { signal });
      if (!found) throw missingVersion(id);
      return { id, name };
    },
  });

  registry.define({
    name: 'diff_listing_versions',
    title: 'Compare listing versions',
    description: 'Compares two saved listing versions field by field: texts, the keyword field as added, removed and kept terms, screenshot sets by position, and the icon.',
    annotations: READS_RECORDS,
    inputSchema: { properties: { from_id: versionIdSchema, to_id: versionIdSchema }, required: ['from_id', 'to_id'] },
    async handler(args, { ctx, signal }) {
      const from = await requireVersion(ctx, parseVersionId(args.from_id, 'from_id'), signal);
      const to = await requireVersion(ctx, parseVersionId(args.to_id, 'to_id'), signal);
      if (from.app_id !== to.app_id) throw ToolError.validation('These two versions belong to different apps, so they cannot be compared.');
      return { diff: compareVersions(from, to) };
    },
  });

  registry.define({
    name: 'restore_listing_version',
    title: 'Restore a listing version',
    description: "Prepares a saved listing version for restoring. With App Store Connect connected it stages a change that sets the version's texts again, for you to review and apply in Orvane; nothing is written until you do. Otherwise (or when no version can take the texts) it answers the listing as text to copy by hand. Screenshots and the icon are never restored from here.",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: { properties: { id: versionIdSchema }, required: ['id'] },
    async handler(args, { ctx, signal }) {
      const id = parseVersionId(args.id);
      const version = await requireVersion(ctx, id, signal);
      const skipped = [];
      if (Object.hasOwn(version.fields, 'screenshots') || Object.hasOwn(version.fields, 'icon')) {
        skipped.push('Screenshots and the icon are not restored: upload them in App Store Connect.');
      }
      const fields = {};
      for (const key of RESTORABLE) {
        if (!Object.hasOwn(version.fields, key) || !FIELDS[key]) continue;
        const value = version.fields[key];
        if (value === null && (key === 'name' || key === 'description')) {
          skipped.push(`${FIELDS[key].label} was not recorded in this version, so it is left as it is.`);
          continue;
        }
        fields[key] = value;
      }
      const manual = (reason) => ({
        mode: 'manual',
        reason,
        text: manualText(version),
        skipped,
        version_id: version.id,
        locale: version.locale,
        fields: version.fields,
      });
      if (!isConfigured(ctx.config.env, 'asc')) {
        return manual('App Store Connect is not connected, so this version is prepared for you to copy into App Store Connect by hand.');
      }
      if (Object.keys(fields).length === 0) return manual('This version holds no texts that can be staged.');
      try {
        const change = await propose(ctx, {
          app_id: version.app_id,
          locale: version.locale,
          fields,
          summary: `Restore the listing saved ${version.ts.slice(0, 10)}${version.name ? ` ("${version.name}")` : ''}.`,
        }, { signal, restoring: true });
        return { mode: 'staged', change, skipped };
      } catch (err) {
        // No version is being prepared: the texts can only be set by hand now.
        if (err instanceof ToolError && err.code === 'STATE_CONFLICT') {
          return manual("No version is being prepared in App Store Connect, so this version can't be staged now. Copy its texts into App Store Connect, or create the next version and restore it again.");
        }
        throw err;
      }
    },
  });

  registry.define({
    name: 'get_listing_impact',
    title: 'Listing change impact',
    description: "Compares your product page's impressions, page views and downloads in equal periods before and after a listing change (a saved version, or a date and locale), leaving out the day of the change. Reads the stored daily reports only.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        period_days: { type: 'integer', minimum: 1, maximum: 90, description: 'Length of each period in days (7, 14 or 28 in the app).' },
        storefront: countrySchema,
        version_id: versionIdSchema,
        date: { type: 'string', maxLength: 10, description: 'Day of the change, YYYY-MM-DD, when no version_id is given.' },
        locale: localeSchema,
      },
      required: ['app_id', 'storefront'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const storefront = parseCountry(args.storefront, 'storefront');
      const days = args.period_days ?? 14;
      let event;
      if (args.version_id !== undefined) {
        const version = await requireVersion(ctx, parseVersionId(args.version_id, 'version_id'), signal);
        if (version.app_id !== String(appId)) throw missingVersion(version.id);
        event = { date: version.ts.slice(0, 10), locale: version.locale, version };
      } else {
        const date = String(args.date ?? '').trim();
        const locale = String(args.locale ?? '').trim();
        if (!DAY.test(date) || Number.isNaN(Date.parse(`${date}T00:00:00Z`))) {
          throw ToolError.validation('Give "version_id", or a "date" as YYYY-MM-DD together with a "locale".');
        }
        if (locale === '') throw ToolError.validation('"locale" is needed with "date": the listing locale whose change to measure.');
        event = { date, locale, version: null };
      }
      return ctx.read((tables) => impactOf(tables, { appId, storefront, days, event, now: ctx.now() }), { signal });
    },
  });
}
