// The app's web page on the App Store: what the search and lookup feeds don't
// carry. Its subtitle, its in-app purchases and the "You Might Also Like" list.
//
// The page holds its data twice: as JSON in script blocks for the page's own
// code, and as markup. The JSON is read first; the markup fills whatever the
// JSON didn't give, so a page of either generation reads the same. Live pages
// and recorded ones share this function.

const SIMILAR_TITLE = /you might also like|customers also (bought|liked)/i;
const SIMILAR_ID = /similar|customersalsobought|alsobought/i;
const IAP_TITLE = /in-app purchases/i;
const MAX_SIMILAR = 60;
const MAX_IAP = 40;
const MAX_VERSIONS = 50;
const VERSION_TITLE = /version history/i;

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ' };

export function htmlText(fragment) {
  return fragment
    .replace(/<[^>]*>/g, '')
    .replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name) => {
      if (name[0] !== '#') return ENTITIES[name.toLowerCase()] ?? whole;
      const code = name[1].toLowerCase() === 'x' ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
      return Number.isInteger(code) && code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    })
    .replace(/\s+/g, ' ')
    .trim();
}

function appId(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\d{5,19}$/.test(value) ? Number(value) : NaN;
  return Number.isSafeInteger(n) && n > 0 ? n : undefined;
}

function textOf(value) {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;
}

function jsonBlocks(html) {
  const blocks = [];
  for (const match of html.matchAll(/<script\b[^>]*type=["']application\/(?:ld\+)?json["'][^>]*>([\s\S]*?)<\/script>/gi)) {
    try {
      blocks.push(JSON.parse(match[1]));
    } catch {
      // A block the page's own code reads differently is skipped.
    }
  }
  return blocks;
}

// Every object in a JSON tree, depth first, without following a tree deeper than 40.
function* objects(node, depth = 0) {
  if (depth > 40 || node === null || typeof node !== 'object') return;
  if (!Array.isArray(node)) yield node;
  for (const value of Array.isArray(node) ? node : Object.values(node)) yield* objects(value, depth + 1);
}

function itemApp(item) {
  if (!item || typeof item !== 'object') return undefined;
  const id = appId(item.adamId) ?? appId(item.id) ?? appId(item.contentId);
  if (id === undefined) return undefined;
  const app = { app_id: id };
  const name = textOf(item.title) ?? textOf(item.name);
  if (name) app.name = name;
  const subtitle = textOf(item.subtitle);
  if (subtitle) app.subtitle = subtitle;
  return app;
}

// One entry of the page's version history; the page names its members in
// more than one way over its generations.
function versionEntry(item) {
  if (!item || typeof item !== 'object') return null;
  const version = textOf(item.versionDisplay) ?? textOf(item.versionString) ?? textOf(item.version) ?? textOf(item.title);
  if (!version) return null;
  const entry = { version };
  const date = textOf(item.releaseDate) ?? textOf(item.primaryDate) ?? textOf(item.date);
  if (date) entry.date = date;
  const notes = textOf(item.releaseNotes) ?? textOf(item.notes) ?? textOf(item.text);
  if (notes) entry.notes = notes;
  return entry;
}

function fromJson(blocks, ownId) {
  const out = {};
  for (const block of blocks) {
    for (const node of objects(block)) {
      if (!out.versions && Array.isArray(node.versionHistory)) {
        out.versions = node.versionHistory.map(versionEntry).filter(Boolean);
      }
      const title = textOf(node.title) ?? textOf(node.header?.title);
      const items = Array.isArray(node.items) ? node.items : Array.isArray(node.contents) ? node.contents : null;
      if (items && !out.similar && ((title && SIMILAR_TITLE.test(title)) || SIMILAR_ID.test(String(node.id ?? node.shelfId ?? '')))) {
        out.similar = items.map(itemApp).filter((app) => app && app.app_id !== ownId);
      }
      if (items && !out.versions && title && VERSION_TITLE.test(title)) {
        out.versions = items.map(versionEntry).filter(Boolean);
      }
      if (items && !out.iap && title && IAP_TITLE.test(title)) {
        out.iap = items.map((item) => {
          const name = textOf(item?.name) ?? textOf(item?.title) ?? textOf(item?.text);
          const price = textOf(item?.price) ?? textOf(item?.formattedPrice) ?? textOf(item?.subtitle);
          return name ? { name, price: price ?? '' } : null;
        }).filter(Boolean);
      }
      if (out.subtitle === undefined && appId(node.id ?? node.adamId) === ownId && textOf(node.subtitle)) out.subtitle = textOf(node.subtitle);
    }
  }
  return out;
}

function sectionAfter(html, heading) {
  const at = html.search(heading);
  if (at < 0) return null;
  const rest = html.slice(at);
  const end = rest.search(/<\/section>/i);
  return end < 0 ? rest.slice(0, 20_000) : rest.slice(0, end);
}

function fromMarkup(html, ownId) {
  const out = {};
  const subtitle = /<h2\b[^>]*class="[^"]*(?:app-header__subtitle|product-header__subtitle|subtitle)[^"]*"[^>]*>([\s\S]*?)<\/h2>/i.exec(html);
  if (subtitle && htmlText(subtitle[1])) out.subtitle = htmlText(subtitle[1]);
  const similar = sectionAfter(html, /You Might Also Like/i);
  if (similar) {
    const seen = new Set();
    out.similar = [];
    for (const match of similar.matchAll(/<a\b[^>]*href="[^"]*\/app\/(?:[^"/]*\/)?id(\d{5,19})[^"]*"[^>]*>([\s\S]*?)<\/a>/gi)) {
      const id = appId(match[1]);
      if (id === undefined || id === ownId || seen.has(id)) continue;
      seen.add(id);
      const app = { app_id: id };
      const name = /<(?:h3|p|div)\b[^>]*class="[^"]*(?:lockup__name|we-lockup__title|title)[^"]*"[^>]*>([\s\S]*?)<\/(?:h3|p|div)>/i.exec(match[2]);
      if (name && htmlText(name[1])) app.name = htmlText(name[1]);
      out.similar.push(app);
    }
  }
  const iap = sectionAfter(html, /In-App Purchases/i);
  if (iap) {
    out.iap = [];
    for (const match of iap.matchAll(/<li\b[^>]*>([\s\S]*?)<\/li>/gi)) {
      const spans = [...match[1].matchAll(/<span\b[^>]*>([\s\S]*?)<\/span>/gi)].map((m) => htmlText(m[1])).filter(Boolean);
      if (spans.length >= 2) out.iap.push({ name: spans[0], price: spans[spans.length - 1] });
    }
  }
  return out;
}

// {subtitle?, iap?: [{name, price}], similar?: [{app_id, name?}],
// versions?: [{version, date?, notes?}] newest first}; a member is
// left out when the page doesn't show it, so "no in-app purchases listed" and
// "couldn't tell" stay apart only where the page itself tells them apart.
export function pageData(html, ownId) {
  if (typeof html !== 'string') return {};
  const json = fromJson(jsonBlocks(html), ownId);
  const markup = fromMarkup(html, ownId);
  const out = {};
  const subtitle = json.subtitle ?? markup.subtitle;
  if (subtitle) out.subtitle = subtitle;
  const iap = json.iap ?? markup.iap;
  if (iap) out.iap = iap.slice(0, MAX_IAP);
  if (json.versions?.length) out.versions = json.versions.slice(0, MAX_VERSIONS);
  const similar = json.similar?.length ? json.similar : markup.similar;
  if (similar) {
    const seen = new Set();
    out.similar = similar.filter((app) => !seen.has(app.app_id) && seen.add(app.app_id)).slice(0, MAX_SIMILAR);
  }
  return out;
}

// The store link of an app in a text: ".../app/<slug>/id123456789", "id123456789"
// on a store host, or a bare id of 6 digits or more. Undefined otherwise.
export function appIdFromText(text) {
  if (typeof text !== 'string') return undefined;
  const trimmed = text.trim();
  if (/^\d{6,19}$/.test(trimmed)) return appId(trimmed);
  if (!/(apps|itunes)\.apple\.com/i.test(trimmed)) return undefined;
  const match = /\bid(\d{5,19})\b/.exec(trimmed);
  return match ? appId(match[1]) : undefined;
}
