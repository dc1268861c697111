// Reading the store feeds' own JSON into the engine's app rows. Live answers and
// recorded fixtures share these functions, so only the fetching differs.
import { ToolError } from '../errors.js';

const DAY_MS = 86_400_000;

export function unreadableAnswer() {
  return new ToolError('SERVICE_UNAVAILABLE', "The App Store sent an answer Orvane couldn't read. Try again later.");
}

function text(value) {
  return typeof value === 'string' && value.length > 0 ? value : undefined;
}

function finite(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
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
export function appRowFromResult(result, { now = Date.now(), descriptionChars = 0, pageData = false } = {}) {
  const released = text(result.currentVersionReleaseDate) ?? text(result.releaseDate);
  const releasedAt = released ? Date.parse(released) : NaN;
  const price = finite(result.price);
  const bytes = Number(result.fileSizeBytes);
  const languages = Array.isArray(result.languageCodesISO2A) ? result.languageCodesISO2A.filter((l) => typeof l === 'string') : undefined;
  const row = putDefined({ app_id: result.trackId }, [
    ['name', text(result.trackName)],
    ['developer', text(result.artistName) ?? text(result.sellerName)],
    ['developer_id', Number.isSafeInteger(result.artistId) ? result.artistId : undefined],
    ['bundle_id', text(result.bundleId)],
    ['category', text(result.primaryGenreName)],
    ['rating', finite(result.averageUserRating)],
    ['rating_count', finite(result.userRatingCount)],
    ['price', price],
    ['currency', text(result.currency)],
    ['free', price === undefined ? undefined : price === 0],
    ['version', text(result.version)],
    ['last_updated', Number.isNaN(releasedAt) ? undefined : new Date(releasedAt).toISOString()],
    ['days_since_update', Number.isNaN(releasedAt) ? undefined : Math.max(0, Math.floor((now - releasedAt) / DAY_MS))],
    ['languages_count', languages?.length],
    ['size_mb', Number.isFinite(bytes) && bytes > 0 ? Math.round(bytes / 100_000) / 10 : undefined],
    ['url', text(result.trackViewUrl)],
    ['icon', text(result.artworkUrl512) ?? text(result.artworkUrl100)],
    ['icon_small', text(result.artworkUrl100) ?? text(result.artworkUrl60)],
  ]);
  const description = text(result.description);
  if (description && descriptionChars > 0) row.description = description.slice(0, descriptionChars);
  if (pageData) {
    putDefined(row, [
      ['description', description],
      ['release_notes', text(result.releaseNotes)],
      ['genres', Array.isArray(result.genres) ? result.genres.filter((g) => typeof g === 'string') : undefined],
      ['content_rating', text(result.trackContentRating) ?? text(result.contentAdvisoryRating)],
      ['languages', languages],
      ['screenshots', Array.isArray(result.screenshotUrls) ? result.screenshotUrls.filter((u) => typeof u === 'string') : undefined],
      ['ipad_screenshots', Array.isArray(result.ipadScreenshotUrls) ? result.ipadScreenshotUrls.filter((u) => typeof u === 'string') : undefined],
      ['minimum_os_version', text(result.minimumOsVersion)],
      ['released', text(result.releaseDate)],
    ]);
  }
  return row;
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
    const price = Number(entry['im:price']?.attributes?.amount);
    rows.push(putDefined({ app_id: id, position: rows.length + 1 }, [
      ['name', label(entry['im:name'])],
      ['developer', label(entry['im:artist'])],
      ['category', entry.category?.attributes?.label],
      ['price', Number.isFinite(price) ? price : undefined],
      ['currency', entry['im:price']?.attributes?.currency],
      ['icon', label(images[images.length - 1])],
      ['released', entry['im:releaseDate']?.label],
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
      ['updated', label(entry.updated)],
    ]));
  }
  return rows;
}
