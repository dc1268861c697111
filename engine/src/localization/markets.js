// The App Store's listing languages and the storefronts that show each one:
// what a translation into a locale reaches.
import { APP_INFO_FIELDS, VERSION_FIELDS, EDITABLE_STATES } from '../integrations/asc.js';
import { FIELD_KEYS, liveEntry } from '../tracking/listing.js';

// The six texts a localisation drafts, in their fixed order.
export const DRAFT_FIELDS = ['name', 'subtitle', 'keywords', 'promotional_text', 'description', 'whats_new'];

// Main storefront first; the rest are where the App Store falls back to the
// language (nearby markets sharing it).
export const LOCALE_STOREFRONTS = {
  'en-US': ['US', 'IN', 'PH', 'SG', 'PK', 'NG', 'KE', 'GH', 'AE', 'MY', 'ZA'],
  'en-GB': ['GB', 'IE', 'MT', 'HK'],
  'en-AU': ['AU', 'NZ'],
  'en-CA': ['CA'],
  'de-DE': ['DE', 'AT', 'CH', 'LU', 'LI'],
  'fr-FR': ['FR', 'BE', 'CH', 'LU', 'MC', 'SN', 'CI', 'CM', 'MA', 'TN', 'DZ'],
  'fr-CA': ['CA'],
  'es-ES': ['ES'],
  'es-MX': ['MX', 'AR', 'CO', 'CL', 'PE', 'VE', 'EC', 'GT', 'CR', 'PA', 'UY', 'PY', 'BO', 'DO', 'SV', 'HN', 'NI', 'US'],
  'pt-BR': ['BR'],
  'pt-PT': ['PT', 'AO', 'MZ'],
  it: ['IT', 'CH', 'SM'],
  ja: ['JP'],
  ko: ['KR'],
  'zh-Hans': ['CN', 'SG'],
  'zh-Hant': ['TW', 'HK', 'MO'],
  'nl-NL': ['NL', 'BE', 'SR'],
  ru: ['RU', 'KZ', 'BY', 'KG', 'UZ', 'AM', 'AZ', 'TJ', 'TM', 'MD'],
  tr: ['TR', 'CY'],
  id: ['ID'],
  sv: ['SE', 'FI'],
  pl: ['PL'],
  th: ['TH'],
  vi: ['VN'],
  ar: ['SA', 'AE', 'EG', 'KW', 'QA', 'BH', 'OM', 'JO', 'LB', 'IQ', 'MA', 'DZ', 'TN', 'LY', 'YE'],
  ca: ['ES', 'AD'],
  cs: ['CZ'],
  da: ['DK', 'GL'],
  el: ['GR', 'CY'],
  fi: ['FI'],
  he: ['IL'],
  hi: ['IN'],
  hr: ['HR', 'BA'],
  hu: ['HU'],
  ms: ['MY', 'BN'],
  no: ['NO'],
  ro: ['RO', 'MD'],
  sk: ['SK'],
  uk: ['UA'],
};

export const APP_STORE_LOCALES = Object.keys(LOCALE_STOREFRONTS);

// Every code a listing language goes by here: the table's, and App Store Connect's own code
// for Arabic ("ar-SA"), which the app's storefront table uses.
export const LISTING_LOCALES = [...APP_STORE_LOCALES, 'ar-SA'];

const regionNames = new Intl.DisplayNames(['en'], { type: 'region', fallback: 'code' });

// The locale's main storefront ("" for a code this table doesn't know, unless
// the code names its region).
export function mainStorefront(locale) {
  const known = LOCALE_STOREFRONTS[locale];
  if (known) return known[0];
  return /^[a-z]{2,3}-([A-Z]{2})$/.exec(locale)?.[1] ?? '';
}

// {count, countries (display names), flags (two-letter storefront codes)}.
export function reachOf(locale) {
  const codes = LOCALE_STOREFRONTS[locale] ?? (mainStorefront(locale) ? [mainStorefront(locale)] : []);
  return { count: codes.length, countries: codes.map((code) => regionNames.of(code) ?? code), flags: [...codes] };
}

// The six texts by field key, "" where a field has none.
export function sixFields(values = {}) {
  return Object.fromEntries(DRAFT_FIELDS.map((field) => [field, typeof values[field] === 'string' ? values[field] : '']));
}

// The texts of each locale as the listing holds them now: the entry being
// prepared when it has the locale (what the next version builds on), else
// the live one.
export function currentTexts(raw) {
  const byLocale = new Map();
  for (const [list, attrs] of [[raw.appInfos, APP_INFO_FIELDS], [raw.versions, VERSION_FIELDS]]) {
    const prepared = list.find((entry) => EDITABLE_STATES.has(entry.state));
    const live = liveEntry(list);
    for (const entry of [live, prepared]) {
      if (!entry) continue;
      for (const [locale, values] of Object.entries(entry.localizations)) {
        if (!byLocale.has(locale)) byLocale.set(locale, {});
        for (const attr of attrs) {
          const key = FIELD_KEYS[attr];
          if (DRAFT_FIELDS.includes(key) && typeof values[attr] === 'string') byLocale.get(locale)[key] = values[attr];
        }
      }
    }
  }
  return new Map([...byLocale].map(([locale, fields]) => [locale, sixFields(fields)]));
}
