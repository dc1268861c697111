// Reading the store feeds' own JSON into the engine's app rows. Live answers and
// recorded fixtures share these functions, so only the fetching differs.
import { ToolError } from '../errors.js';
import { genreName } from './genres.js';

const DAY_MS = 86_400_000;
// The review feed serves at most this many pages (of 50 reviews each).
export const MAX_REVIEW_PAGES = 10;

export function unreadableAnswer() {
  return new ToolError('SERVICE_UNAVAILABLE', "The App Store sent an answer Orvane couldn't read. Try again later.");
}

function text(value) {
  return typeof value === 'string' && value.length > 0 ? value : undefined;
}

function finite(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

// Prices arrive as numbers in lookups and as text ("0.00", "2.99") in the RSS feeds.
function amount(value) {
  if (typeof value === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(value)) return Number(value);
  return finite(value);
}

const ISO_DATE = /^(\d{4}-\d{2}-\d{2})(?:T(\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)(Z|[+-]\d{2}:?\d{2})?)?$/i;

// Lookups write an instant as "2024-03-05T07:00:00Z", the RSS feeds as
// "2024-03-05T00:00:00-07:00"; both are read into one UTC form. A time without
// a zone counts as UTC, never as this computer's local time.
export function isoDate(value) {
  if (typeof value !== 'string') return undefined;
  const known = readDates.get(value);
  if (known !== undefined || readDates.has(value)) return known;
  const read = readIsoDate(value);
  if (readDates.size >= READ_DATES_KEPT) readDates.clear();
  readDates.set(value, read);
  return read;
}

// The same app brings the same dates to every search it appears in: each text
// is read once (a few thousand kept).
const READ_DATES_KEPT = 4096;
const readDates = new Map();

function readIsoDate(value) {
  const match = ISO_DATE.exec(value.trim());
  if (!match) return undefined;
  const [, day, time, zone] = match;
  let written = day;
  if (time) {
    const offset = !zone || zone.toUpperCase() === 'Z' ? 'Z' : zone.includes(':') ? zone : `${zone.slice(0, 3)}:${zone.slice(3)}`;
    written = `${day}T${time}${offset}`;
  }
  const ms = Date.parse(written);
  return Number.isNaN(ms) ? undefined : new Date(ms).toISOString();
}

function strings(value) {
  return Array.isArray(value) ? value.filter((item) => typeof item === 'string') : undefined;
}

function unique(list) {
  return list === undefined ? undefined : [...new Set(list)];
}

// Storefronts in other languages localise "genres" but not the ids beside them.
function englishGenres(result) {
  const given = strings(result.genres);
  if (!Array.isArray(result.genreIds)) return unique(given);
  const names = result.genreIds.map((id, i) => genreName(id)
    ?? (Number(id) === result.primaryGenreId ? text(result.primaryGenreName) : undefined)
    ?? text(result.genres?.[i]));
  return unique(names.filter((name) => name !== undefined));
}

function putDefined(target, entries) {
  for (const [key, value] of entries) if (value !== undefined) target[key] = value;
  return target;
}

function isSoftware(result) {
  return result && typeof result === 'object' && Number.isSafeInteger(result.trackId) &&
    (result.wrapperType === 'software' || result.kind === 'software' || result.kind === 'mac-software' || result.wrapperType === undefined);
}

// One search or lookup result as an app row. Missing values are left out rather
// than sent as null, because the app's readers treat a present key as final.
export function appRowFromResult(result, { now = Date.now(), descriptionChars = 0, pageData = false, details = false } = {}) {
  const updated = isoDate(result.currentVersionReleaseDate) ?? isoDate(result.releaseDate);
  const updatedAt = updated ? Date.parse(updated) : NaN;
  const price = amount(result.price);
  const bytes = Number(result.fileSizeBytes);
  // The store may list a language more than once.
  const languages = unique(strings(result.languageCodesISO2A));
  // Set one by one, each key by its own statement: a search answer brings
  // hundreds of rows, a list of pairs made garbage of every one, and one store
  // for every key was slower than the garbage.
  const row = { app_id: result.trackId };
  const name = text(result.trackName);
  if (name !== undefined) row.name = name;
  const developer = text(result.artistName) ?? text(result.sellerName);
  if (developer !== undefined) row.developer = developer;
  if (Number.isSafeInteger(result.artistId)) row.developer_id = result.artistId;
  const bundleId = text(result.bundleId);
  if (bundleId !== undefined) row.bundle_id = bundleId;
  const category = text(result.primaryGenreName) ?? genreName(result.primaryGenreId);
  if (category !== undefined) row.category = category;
  const rating = finite(result.averageUserRating);
  if (rating !== undefined) row.rating = rating;
  const ratingCount = finite(result.userRatingCount);
  if (ratingCount !== undefined) row.rating_count = ratingCount;
  if (price !== undefined) row.price = price;
  const currency = text(result.currency);
  if (currency !== undefined) row.currency = currency;
  if (price !== undefined) row.free = price === 0;
  const version = text(result.version);
  if (version !== undefined) row.version = version;
  if (updated !== undefined) row.last_updated = updated;
  if (!Number.isNaN(updatedAt)) row.days_since_update = Math.max(0, Math.floor((now - updatedAt) / DAY_MS));
  if (languages !== undefined) row.languages_count = languages.length;
  if (Number.isFinite(bytes) && bytes > 0) row.size_mb = Math.round(bytes / 100_000) / 10;
  const url = text(result.trackViewUrl);
  if (url !== undefined) row.url = url;
  const icon = text(result.artworkUrl512) ?? text(result.artworkUrl100);
  if (icon !== undefined) row.icon = icon;
  const iconSmall = text(result.artworkUrl100) ?? text(result.artworkUrl60);
  if (iconSmall !== undefined) row.icon_small = iconSmall;
  const description = text(result.description);
  if (description && descriptionChars > 0) row.description = description.slice(0, descriptionChars);
  if (pageData) {
    putDefined(row, [
      ['description', description],
      ['release_notes', text(result.releaseNotes)],
      ['genres', englishGenres(result)],
      ['content_rating', text(result.trackContentRating) ?? text(result.contentAdvisoryRating)],
      ['languages', languages],
      ['screenshots', strings(result.screenshotUrls)],
      ['ipad_screenshots', strings(result.ipadScreenshotUrls)],
      ['minimum_os_version', text(result.minimumOsVersion)],
      ['released', isoDate(result.releaseDate)],
    ]);
  }
  // What a detail sheet shows of one app, under the names it reads.
  if (details) {
    putDefined(row, [
      ['description', description],
      ['release_notes', text(result.releaseNotes)],
      ['screenshots', strings(result.screenshotUrls)],
      // The localisation workspace shows which languages rivals list without the page's extras.
      ['languages', languages],
      ['content_rating', text(result.trackContentRating) ?? text(result.contentAdvisoryRating)],
      ['min_os_version', text(result.minimumOsVersion)],
      ['release_date', isoDate(result.releaseDate)],
      ['size_bytes', Number.isFinite(bytes) && bytes > 0 ? bytes : undefined],
    ]);
  }
  return row;
}

// The developer of an artist lookup ({"results": [artist, app, app, ...]}):
// the artist entry when the store sent one, and the software results.
export function developerOf(answer) {
  if (!answer || typeof answer !== 'object' || !Array.isArray(answer.results)) throw unreadableAnswer();
  const artist = answer.results.find((r) => r && typeof r === 'object' && r.wrapperType === 'artist');
  return {
    name: text(artist?.artistName),
    id: Number.isSafeInteger(artist?.artistId) ? artist.artistId : undefined,
    apps: answer.results.filter((r) => r?.wrapperType !== 'artist' && isSoftware(r)),
  };
}

// Search and lookup answers: {"resultCount": n, "results": [...]}.
export function resultsOf(answer) {
  if (!answer || typeof answer !== 'object' || !Array.isArray(answer.results)) throw unreadableAnswer();
  return answer.results.filter(isSoftware);
}

function label(node) {
  return typeof node?.label === 'string' ? node.label : undefined;
}

function entriesOf(answer) {
  if (!answer || typeof answer !== 'object' || !answer.feed || typeof answer.feed !== 'object') throw unreadableAnswer();
  const entry = answer.feed.entry;
  if (entry === undefined) return [];
  return Array.isArray(entry) ? entry : [entry]; // a feed with one entry holds it bare
}

// The chart feed (RSS as JSON), in chart order.
export function chartRows(answer) {
  const rows = [];
  for (const entry of entriesOf(answer)) {
    const id = Number(entry?.id?.attributes?.['im:id']);
    if (!Number.isSafeInteger(id) || id <= 0) continue;
    const images = Array.isArray(entry['im:image']) ? entry['im:image'] : [];
    const price = entry['im:price']?.attributes;
    const category = entry.category?.attributes;
    rows.push(putDefined({ app_id: id, position: rows.length + 1 }, [
      ['name', label(entry['im:name'])],
      ['developer', label(entry['im:artist'])],
      // "label" is in the storefront's language, "term" in English.
      ['category', text(category?.term) ?? genreName(category?.['im:id']) ?? text(category?.label)],
      ['price', amount(price?.amount)],
      ['currency', text(price?.currency)],
      ['icon', label(images[images.length - 1])],
      ['released', isoDate(label(entry['im:releaseDate']))],
    ]));
  }
  return rows;
}

// The customer-review feed. Entries without a rating (the app's own entry in
// older feeds) are skipped.
export function reviewRows(answer) {
  const rows = [];
  for (const entry of entriesOf(answer)) {
    const rating = Number(label(entry?.['im:rating']));
    if (!Number.isFinite(rating)) continue;
    rows.push(putDefined({ rating }, [
      ['id', label(entry.id)],
      ['title', label(entry.title)],
      ['body', label(entry.content)],
      ['author', label(entry.author?.name)],
      ['version', label(entry['im:version'])],
      ['updated', isoDate(label(entry.updated))],
    ]));
  }
  return rows;
}

// The review feed names its last page in a link such as
// ".../customerreviews/page=3/id=.../sortby=mostrecent/xml?urlDesc=...".
export function lastReviewPage(answer) {
  const links = answer?.feed?.link;
  for (const link of Array.isArray(links) ? links : [links]) {
    if (link?.attributes?.rel !== 'last') continue;
    const page = Number(/\/page=(\d+)\//.exec(String(link.attributes.href ?? ''))?.[1]);
    if (Number.isSafeInteger(page) && page >= 1) return page;
  }
  return undefined;
}

const XML_ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function xmlText(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|amp|lt|gt|quot|apos);/gi, (whole, name) => {
    if (name[0] !== '#') return XML_ENTITIES[name.toLowerCase()] ?? whole;
    const code = name[1].toLowerCase() === 'x' ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
    return Number.isInteger(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

// The search field's suggestions in the store's order: the "term" of each hint,
// from the property list ("<key>term</key><string>...</string>") or its JSON form
// ({"hints": [{"term": ...}]}). Repeats are kept once.
export function hintTerms(answer) {
  let terms;
  if (typeof answer === 'string') {
    terms = [...answer.matchAll(/<key>\s*term\s*<\/key>\s*<string>([^<]*)<\/string>/g)].map((m) => xmlText(m[1]));
  } else if (answer && typeof answer === 'object' && Array.isArray(answer.hints)) {
    terms = answer.hints.map((hint) => (typeof hint === 'string' ? hint : hint?.term)).filter((term) => typeof term === 'string');
  } else {
    throw unreadableAnswer();
  }
  const seen = new Set();
  const out = [];
  for (const term of terms) {
    const norm = term.trim().replace(/\s+/gu, ' ').toLowerCase();
    if (norm === '' || seen.has(norm)) continue;
    seen.add(norm);
    out.push(norm);
  }
  return out;
}
