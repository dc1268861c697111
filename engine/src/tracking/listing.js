// The user's listing as App Store Connect holds it, in the form the screens
// read, and the live texts whose changes the engine records.
import { APP_INFO_FIELDS, VERSION_FIELDS, EDITABLE_STATES, LIVE_STATES } from '../integrations/asc.js';
import { FIELDS, LOCALE_NAMES } from '../changes/fields.js';

// Apple's attribute names to the field keys the change records use.
export const FIELD_KEYS = {
  name: 'name',
  subtitle: 'subtitle',
  privacyPolicyUrl: 'privacy_policy_url',
  keywords: 'keywords',
  description: 'description',
  promotionalText: 'promotional_text',
  whatsNew: 'whats_new',
  marketingUrl: 'marketing_url',
  supportUrl: 'support_url',
};

function localesOf(raw) {
  const all = new Set();
  for (const entry of [...raw.appInfos, ...raw.versions]) for (const locale of Object.keys(entry.localizations)) all.add(locale);
  return [...all].sort();
}

// The asked locale when the listing has it, else the primary one, else the first.
export function chooseLocale(raw, asked) {
  const locales = localesOf(raw);
  if (asked && locales.includes(asked)) return asked;
  if (raw.app.primary_locale && locales.includes(raw.app.primary_locale)) return raw.app.primary_locale;
  return locales[0] ?? asked ?? raw.app.primary_locale ?? null;
}

function entryView(entry, locale, attrs) {
  const values = entry.localizations[locale];
  const view = { id: entry.id, state: entry.state, editable: EDITABLE_STATES.has(entry.state), locale, fields: {} };
  if (entry.version_string) {
    view.version_string = entry.version_string;
    view.version = entry.version_string;
  }
  if (values) for (const attr of attrs) view.fields[attr] = { value: values[attr] ?? null };
  return view;
}

// How each field of the locale can be changed from Orvane: where a new value
// goes (the entry being prepared; promotional text to the live version) and
// whether that entry has the locale yet.
export function fieldAccess(raw, locale) {
  const access = {};
  for (const [key, spec] of Object.entries(FIELDS)) {
    const list = spec.level === 'info' ? raw.appInfos : raw.versions;
    const target = (spec.now ? list.find((e) => LIVE_STATES.has(e.state)) : null) ?? list.find((e) => EDITABLE_STATES.has(e.state));
    const goes = spec.now ? 'now' : 'after_review';
    if (!target) {
      access[key] = { can_update: false, requires_new_version: true, goes_live: goes,
        reason: `${spec.label} changes only with a new version: create the next version in App Store Connect first.` };
    } else if (!locale || !target.localizations[locale]) {
      // A new language goes into the entry being prepared, promotional text included.
      const prepared = list.find((e) => EDITABLE_STATES.has(e.state));
      const language = LOCALE_NAMES[locale] ?? locale ?? 'this language';
      access[key] = prepared
        ? { can_update: true, requires_new_version: true, goes_live: 'after_review',
          reason: `Adds ${language} to ${prepared.version_string ? `version ${prepared.version_string}` : 'the version being prepared'}; it goes live once App Review approves it.` }
        : { can_update: false, requires_new_version: true, goes_live: goes,
          reason: `${language} is a new language, which only a new version can add: create the next version in App Store Connect first.` };
    } else if (spec.now) {
      access[key] = { can_update: true, requires_new_version: false, goes_live: goes, reason: 'Goes live on the App Store as soon as it is applied.' };
    } else {
      const version = target.version_string ? `version ${target.version_string}` : 'the version being prepared';
      access[key] = { can_update: true, requires_new_version: true, goes_live: goes, reason: `Goes live with ${version} once App Review approves it.` };
    }
  }
  return access;
}

// publicName: the name the store showed for the app, when known.
export function listingView(raw, { locale: asked, publicName } = {}) {
  // A language the listing lacks reads as empty, never as another language's texts.
  const missing = Boolean(asked) && !localesOf(raw).includes(asked);
  const locale = missing ? asked : chooseLocale(raw, asked);
  const app_infos = raw.appInfos.map((entry) => entryView(entry, locale, APP_INFO_FIELDS));
  const versions = raw.versions.map((entry) => entryView(entry, locale, VERSION_FIELDS));
  const has = (list) => list.some((entry) => Object.keys(entry.fields).length > 0);
  // Field keys, as every reader of the listing names fields.
  const access = fieldAccess(raw, locale);
  // A new language has no values to read; what can't be added to it is unavailable.
  const unavailable = missing
    ? Object.keys(access).filter((key) => !access[key].can_update)
    : [...(has(app_infos) ? [] : APP_INFO_FIELDS), ...(has(versions) ? [] : VERSION_FIELDS)].map((attr) => FIELD_KEYS[attr]);
  const languages = localesOf(raw);
  const view = { app: { ...raw.app }, app_infos, versions, unavailable_fields: unavailable, locales: languages, languages, field_access: access };
  if (locale) view.locale = locale;
  if (missing) view.locale_missing = true;
  if (publicName) view.public_fields = { name: publicName };
  return view;
}

export function liveEntry(list) {
  return list.find((entry) => LIVE_STATES.has(entry.state)) ?? list.find((entry) => !EDITABLE_STATES.has(entry.state)) ?? list[0] ?? null;
}

// What people see now, per locale: the live app info's and live version's texts
// by field key. An app that was never released is read from its first entries.
export function liveTexts(raw) {
  const info = liveEntry(raw.appInfos);
  const version = liveEntry(raw.versions);
  const byLocale = new Map();
  for (const [entry, attrs] of [[info, APP_INFO_FIELDS], [version, VERSION_FIELDS]]) {
    if (!entry) continue;
    for (const [locale, values] of Object.entries(entry.localizations)) {
      if (!byLocale.has(locale)) byLocale.set(locale, { fields: {}, versionString: version?.version_string ?? null });
      for (const attr of attrs) byLocale.get(locale).fields[FIELD_KEYS[attr]] = values[attr] ?? null;
    }
  }
  return byLocale;
}
