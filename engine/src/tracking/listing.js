// The user's listing as App Store Connect holds it, in the form the screens
// read, and the live texts whose changes the engine records.
import { APP_INFO_FIELDS, VERSION_FIELDS, EDITABLE_STATES, LIVE_STATES } from '../integrations/asc.js';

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

// publicName: the name the store showed for the app, when known.
export function listingView(raw, { locale: asked, publicName } = {}) {
  const locale = chooseLocale(raw, asked);
  const app_infos = raw.appInfos.map((entry) => entryView(entry, locale, APP_INFO_FIELDS));
  const versions = raw.versions.map((entry) => entryView(entry, locale, VERSION_FIELDS));
  const has = (list) => list.some((entry) => Object.keys(entry.fields).length > 0);
  const unavailable = [...(has(app_infos) ? [] : APP_INFO_FIELDS), ...(has(versions) ? [] : VERSION_FIELDS)];
  const view = { app: { ...raw.app }, app_infos, versions, unavailable_fields: unavailable, locales: localesOf(raw) };
  if (locale) view.locale = locale;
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
