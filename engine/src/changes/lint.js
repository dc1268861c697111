// The listing check: App Store rules and search-metadata habits over the texts
// of one locale, with a heuristic score of 100 less the points each finding
// costs. Pure: the tools gather the texts (changes tools), this judges them.
import { measure } from './fields.js';

export const SCORE_NOTE = 'Heuristic score, not an Apple metric.';

// The check's field keys ("title" is the app's name) and the limits of each,
// counted as App Store Connect counts them.
export const LINT_FIELDS = ['title', 'subtitle', 'keywords', 'promotional_text', 'description'];
const LIMITS = { title: 30, subtitle: 30, keywords: 100, promotional_text: 170, description: 4000 };
const LABELS = { title: 'Name', subtitle: 'Subtitle', keywords: 'Keyword field', promotional_text: 'Promotional text', description: 'Description' };
const LISTING_KEY = { title: 'name', subtitle: 'subtitle', keywords: 'keywords', promotional_text: 'promotional_text', description: 'description' };
const LEVEL_ORDER = { error: 0, warning: 1, tip: 2 };

// Words App Store review turns down in names and subtitles (prices, rankings).
const PRICE_TERMS = ['free', 'sale', 'discount', 'cheap', 'best', '#1', 'top'];

function length(field, text) {
  return measure(LISTING_KEY[field], text ?? '');
}

export function words(text) {
  return (text ?? '').toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean);
}

function terms(keywords) {
  return (keywords ?? '').split(',').map((t) => t.trim()).filter(Boolean);
}

// The first `max` scalars of `text`, cut back to a word end when one is near.
function cut(text, max) {
  const scalars = [...text];
  if (scalars.length <= max) return text;
  const head = scalars.slice(0, max).join('');
  const space = head.lastIndexOf(' ');
  return (space >= max / 2 ? head.slice(0, space) : head).trim();
}

function cutBytes(keywords, max) {
  const kept = [];
  for (const term of terms(keywords)) {
    if (Buffer.byteLength([...kept, term].join(','), 'utf8') > max) break;
    kept.push(term);
  }
  return kept.join(',');
}

// A suggested value is offered only when there is one to offer.
function finding(rule, level, field, impact, message, fix, extra = {}) {
  const suggested = typeof extra.fixed_value === 'string' && extra.fixed_value.trim() !== '' ? { fixed_value: extra.fixed_value } : {};
  return { rule, level, source: extra.apple ? 'Apple rule' : 'Orvane heuristic', field, impact, message, fix, ...suggested, evidence: extra.evidence ?? [] };
}

function tooLong(field, text, rule, impact, fixedValue) {
  const used = length(field, text);
  const unit = field === 'keywords' ? 'bytes' : 'characters';
  return finding(rule, 'error', field, impact, `${LABELS[field]} is ${used} ${unit}; App Store Connect allows ${LIMITS[field]}.`,
    `Shorten it to ${LIMITS[field]} ${unit} or fewer.`, { apple: true, fixed_value: fixedValue, evidence: [`${used} / ${LIMITS[field]} ${unit}`] });
}

const RULES = {
  title(f) {
    const title = f.title ?? '';
    if (title.trim() === '') return [finding('title_missing', 'error', 'title', 25, 'The app has no name.', 'Give the app a name of up to 30 characters.', { apple: true })];
    const out = [];
    const used = length('title', title);
    if (used > LIMITS.title) out.push(tooLong('title', title, 'title_too_long', 15, cut(title, LIMITS.title)));
    else if (used < 20) out.push(finding('title_unused', 'tip', 'title', 3, `The name uses ${used} of 30 characters.`, 'Add a word people search for, if it reads naturally.'));
    const price = PRICE_TERMS.filter((term) => (term === '#1' ? title.includes('#1') : words(title).includes(term)));
    if (price.length > 0) out.push(finding('title_price_terms', 'warning', 'title', 6, `The name says ${price.map((t) => `"${t}"`).join(', ')}; App Review turns down prices and rankings in the name.`, 'Take those words out of the name.', { apple: true, evidence: price }));
    return out;
  },
  subtitle(f) {
    const subtitle = f.subtitle ?? '';
    if (subtitle.trim() === '') return [finding('subtitle_unused', 'tip', 'subtitle', 5, 'The subtitle is empty.', 'Use the subtitle for 30 characters of searchable words that say what the app does.')];
    const out = [];
    if (length('subtitle', subtitle) > LIMITS.subtitle) out.push(tooLong('subtitle', subtitle, 'subtitle_too_long', 15, cut(subtitle, LIMITS.subtitle)));
    const titleWords = new Set(words(f.title));
    const repeated = [...new Set(words(subtitle).filter((w) => titleWords.has(w) && w.length > 2))];
    if (repeated.length > 0) out.push(finding('subtitle_repeats_title', 'warning', 'subtitle', 5, `The subtitle repeats ${repeated.map((w) => `"${w}"`).join(', ')} from the name.`, 'Words count once for search: use other words in the subtitle.', { evidence: repeated }));
    const price = PRICE_TERMS.filter((term) => (term === '#1' ? subtitle.includes('#1') : words(subtitle).includes(term)));
    if (price.length > 0) out.push(finding('subtitle_price_terms', 'warning', 'subtitle', 6, `The subtitle says ${price.map((t) => `"${t}"`).join(', ')}; App Review turns down prices and rankings in the subtitle.`, 'Take those words out of the subtitle.', { apple: true, evidence: price }));
    return out;
  },
  keywords(f) {
    const keywords = f.keywords ?? '';
    const used = length('keywords', keywords);
    const out = [];
    if (used > LIMITS.keywords) out.push(tooLong('keywords', keywords, 'keywords_too_long', 15, cutBytes(keywords, LIMITS.keywords)));
    else if (used < 90) {
      out.push(finding('keywords_unused', 'tip', 'keywords', used === 0 ? 8 : 4, used === 0 ? 'The keyword field is empty.' : `The keyword field uses ${used} of 100 bytes.`, 'Fill the field with more search terms, separated by commas.'));
    }
    if (/\s,|,\s/.test(keywords)) {
      out.push(finding('keywords_spaces', 'warning', 'keywords', 4, 'Spaces around commas use bytes of the keyword field.', 'Separate keywords with commas only.', { fixed_value: terms(keywords).join(',') }));
    }
    const seen = new Set();
    const repeats = [];
    for (const term of terms(keywords)) {
      const key = term.toLowerCase();
      if (seen.has(key)) repeats.push(term);
      seen.add(key);
    }
    if (repeats.length > 0) {
      const unique = [...new Map(terms(keywords).map((t) => [t.toLowerCase(), t])).values()];
      out.push(finding('keywords_duplicates', 'warning', 'keywords', 5, `The keyword field repeats ${repeats.map((t) => `"${t}"`).join(', ')}.`, 'Each keyword counts once: remove the repeats.', { fixed_value: unique.join(','), evidence: repeats }));
    }
    const named = new Set([...words(f.title), ...words(f.subtitle)]);
    const redundant = terms(keywords).filter((term) => words(term).length > 0 && words(term).every((w) => named.has(w)));
    if (redundant.length > 0) {
      const rest = terms(keywords).filter((t) => !redundant.includes(t));
      out.push(finding('keywords_in_title', 'warning', 'keywords', 5, `${redundant.map((t) => `"${t}"`).join(', ')} ${redundant.length === 1 ? 'is' : 'are'} already in the name or subtitle.`, 'The name and subtitle are searched already: use those bytes for other words.', { fixed_value: rest.join(','), evidence: redundant }));
    }
    return out;
  },
  promotional_text(f) {
    const promo = f.promotional_text ?? '';
    if (promo.trim() === '') return [finding('promo_empty', 'tip', 'promotional_text', 2, 'There is no promotional text.', 'Promotional text can change at any time without review: use it for news and offers.')];
    return length('promotional_text', promo) > LIMITS.promotional_text ? [tooLong('promotional_text', promo, 'promo_too_long', 10, cut(promo, LIMITS.promotional_text))] : [];
  },
  description(f) {
    const description = f.description ?? '';
    if (description.trim() === '') return [finding('description_missing', 'error', 'description', 20, 'The description is empty.', 'Describe what the app does and for whom, starting with the main benefit.', { apple: true })];
    const used = length('description', description);
    if (used > LIMITS.description) return [tooLong('description', description, 'description_too_long', 10, cut(description, LIMITS.description))];
    if (used < 200) return [finding('description_short', 'warning', 'description', 5, `The description is ${used} characters long.`, 'Say more about what the app does: people read the first lines before downloading.')];
    return [];
  },
};

// `fields` maps check field keys to texts (missing keys count as empty);
// `checked` names the fields whose rules run (the others still serve as
// context, such as the name for the keyword field); `skipped` lists rules left
// out with their reasons.
export function lintListing({ fields, checked = LINT_FIELDS, skipped = [], locale, appName, keywordSource }) {
  const findings = checked.flatMap((field) => RULES[field](fields))
    .map((f, i) => [f, i])
    .sort(([a, i], [b, j]) => LEVEL_ORDER[a.level] - LEVEL_ORDER[b.level] || i - j)
    .map(([f]) => f);
  const score = Math.max(0, 100 - findings.reduce((sum, f) => sum + f.impact, 0));
  const result = { score, score_note: SCORE_NOTE };
  if (locale) result.locale = locale;
  if (appName) result.app = { name: appName };
  if (keywordSource) result.keyword_field_source = keywordSource;
  result.findings = findings;
  result.skipped = skipped;
  return result;
}
