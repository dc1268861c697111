// Listing research against competitor listings: the words they share that the
// listing lacks, a subtitle rewrite, and checks that keep untrusted wording out
// of a draft. Pure: the suggest tool gathers the texts and asks the AI.
import { lintListing, LINT_FIELDS, words } from './lint.js';
import { measure, unitOf } from './fields.js';
import { titleWords } from '../tools/competitors.js';
import { brandWords } from '../tracking/discover.js';

// Check field keys -> the listing keys that measure them ("title" is the name).
const LISTING_KEY = { title: 'name', subtitle: 'subtitle', keywords: 'keywords', promotional_text: 'promotional_text', description: 'description' };
export const LIMITS = { title: 30, subtitle: 30, keywords: 100, promotional_text: 170, description: 4000 };
// Line breaks belong in the long texts only; no field takes other control characters.
const MULTILINE = new Set(['promotional_text', 'description']);
const MIN_RIVALS = 2;
const MIN_USERS = 2;
const CONSIDER = 3;

export function lengthOf(field, text) {
  return measure(LISTING_KEY[field], text);
}

export function unitFor(field) {
  return unitOf(LISTING_KEY[field]);
}

// Words competitors use in their names and subtitles, by how many of them use
// each: only words at least two of them use, that the listing does not hold
// already, and that are no one's brand.
export function gapTerms(own, rivals) {
  const brands = brandWords([own, ...rivals].map((app) => ({ name: app.name, subtitle: app.subtitle, developer: app.developer })), { uniqueNames: false });
  const held = new Set([...titleWords(own.name, own.subtitle), ...words(own.keywords)]);
  const users = new Map();
  for (const rival of rivals) {
    for (const term of titleWords(rival.name, rival.subtitle)) {
      if (held.has(term) || brands.has(term)) continue;
      users.set(term, (users.get(term) ?? 0) + 1);
    }
  }
  return [...users]
    .filter(([, n]) => n >= MIN_USERS)
    .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))
    .map(([term, n]) => ({ term, used_by_others: n }));
}

// Why a proposed value may not reach a draft, or null when it may: the field's
// limit (UTF-8 bytes for keywords), control characters, and every check that
// fails it as an error or by an Apple rule with the rest of the listing as it is.
export function fieldFault(field, text, current) {
  if (!LINT_FIELDS.includes(field)) return `"${String(field).slice(0, 40)}" is not a listing field.`;
  if (typeof text !== 'string') return 'The text is missing.';
  const controls = MULTILINE.has(field) ? /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u2028\u2029]/u : /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/u;
  if (controls.test(text)) return 'The text holds control characters.';
  if (text.trim() !== text) return 'The text starts or ends with white space.';
  if (text === '') return 'The text is empty.';
  const used = lengthOf(field, text);
  if (used > LIMITS[field]) return `The text is ${used} ${unitFor(field)}, over the limit of ${LIMITS[field]}.`;
  if (text === (current[field] ?? '')) return 'The text is the current one.';
  const { findings } = lintListing({ fields: { ...current, [field]: text }, checked: [field] });
  const broken = findings.find((f) => f.level === 'error' || f.source === 'Apple rule');
  return broken ? broken.message : null;
}

// Terms a new text adds to the listing's searchable words, and those it drops.
export function termChange(field, before, after) {
  const was = new Set(field === 'keywords' ? words(before) : titleWords(before));
  const now = new Set(field === 'keywords' ? words(after) : titleWords(after));
  return { adds: [...now].filter((t) => !was.has(t)), removes: [...was].filter((t) => !now.has(t)) };
}

// The competitors whose name or subtitle use any of `terms`.
export function evidenceFor(terms, rivals) {
  if (terms.length === 0) return [];
  return rivals
    .filter((rival) => titleWords(rival.name, rival.subtitle).some((t) => terms.includes(t)))
    .map((rival) => ({ name: rival.name, title: rival.name, subtitle: rival.subtitle ?? '' }));
}

function capitalised(term) {
  return term.charAt(0).toUpperCase() + term.slice(1);
}

// A subtitle that takes up the commonest gap terms that fit, or why there is none:
// "too_few_rivals", "no_words", "full" (no gap term fits), "ready".
export function subtitleRewrite(current, rivalsRead, gaps) {
  const consider = (except = []) => gaps.map((g) => g.term).filter((t) => !except.includes(t)).slice(0, CONSIDER);
  if (rivalsRead < MIN_RIVALS) return { status: 'too_few_rivals', text: '', adds_terms: [], consider: [] };
  if (gaps.length === 0) return { status: 'no_words', text: '', adds_terms: [], consider: [] };
  const subtitle = (current.subtitle ?? '').trim();
  const added = [];
  let text = subtitle;
  for (const { term } of gaps) {
    const next = text === '' ? capitalised(term) : `${text} & ${term}`;
    if (lengthOf('subtitle', next) > LIMITS.subtitle) continue;
    if (fieldFault('subtitle', next, current) !== null) continue;
    text = next;
    added.push(term);
  }
  if (added.length === 0) return { status: 'full', text: '', adds_terms: [], consider: consider() };
  return { status: 'ready', text, adds_terms: added, consider: consider(added) };
}
