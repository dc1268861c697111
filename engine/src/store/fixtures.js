// Recorded store answers in the feeds' own format, for tests and offline runs.
//
//   search/<CC>/<term>.json   search answer; falls back to search/<CC>/_any.json, then search/_any.json
//   lookup/<id>.json          lookup answer for one app; lookup/<CC>/<id>.json wins when present
//   developers/<id>.json      lookup answer for a developer id (the artist, then its
//                             apps); developers/<CC>/<id>.json wins; none without a file
//   charts/<CC>/<feed>.json   chart feed; charts/<CC>/<feed>-<genre>.json for a genre
//   reviews/<CC>/<id>.json    review feed, page 1 only
//   reviews/<CC>/<id>/<p>.json  review feed page by page; a page without a file
//                             lies past the last one, as the live feed's 400 does
//   reviews/<CC>/<id>-helpful[.json|/<p>.json]  the same in the most helpful order;
//                             without it that order serves the recent recordings
//   hints/<CC>/<term>.json    the search field's suggestions while <term> is typed,
//                             {"hints": [{"term": ...}, ...]}; none without a file
//   pages/<id>.html           the app's web page; pages/<CC>/<id>.html wins when present;
//                             an app without a file has a page that shows nothing extra
//
// Checks are counted per item. For check n a file named "<name>~n.json" wins when it
// exists; otherwise search results are rotated by n-1 places (shifted by a hash of
// the term for the _any answers), so ranks move predictably from one check to the next.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { ToolError } from '../errors.js';
import { removeStaleTemporaries, writeFileAtomically } from '../atomic-file.js';

// Outside text becomes a single file name, never a path: separators, control
// characters and a leading dot are percent-encoded, the rest stays readable.
export function fileKey(text) {
  const key = text
    .replace(/[%/\\\x00-\x1f\x7f:*?"<>|]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`)
    .replace(/^\./, '%2E');
  return key.length > 0 && key.length <= 200 ? key : null;
}

function hash(text) {
  let h = 0;
  for (const ch of text) h = (h * 31 + ch.codePointAt(0)) >>> 0;
  return h;
}

function rotate(list, by) {
  if (list.length === 0) return list;
  const k = ((by % list.length) + list.length) % list.length;
  return [...list.slice(k), ...list.slice(0, k)];
}

export class FixtureSource {
  #counts = new Map();
  #dirty = false;
  #clearedLeftovers = false;
  // Folder paths by their parts (storefronts, review folders).
  #folders = new Map();
  // Parsed recordings by file, least recently served first.
  #parsed = new Map();
  #parsedChars = 0;

  constructor(dir, { stateFile = null, delayMs = 0 } = {}) {
    this.dir = dir;
    this.stateFile = stateFile;
    this.delayMs = delayMs;
    if (!fs.existsSync(dir)) throw new Error(`store fixtures folder ${dir} does not exist`);
    if (stateFile && fs.existsSync(stateFile)) {
      try {
        for (const [key, n] of Object.entries(JSON.parse(fs.readFileSync(stateFile, 'utf8')))) this.#counts.set(key, n);
      } catch {
        // A damaged counter file only restarts the sequence.
      }
    }
  }

  async search(term, country, { signal } = {}) {
    await this.#pause(signal);
    const cc = country.toUpperCase();
    const norm = term.trim().replace(/\s+/gu, ' ').toLowerCase();
    const key = fileKey(norm);
    const n = this.#count(`search/${cc}/${norm}`);
    const own = key && this.#read(['search', cc], key, n);
    if (own?.sequenced) return own.answer;
    const found = own ?? this.#read(['search', cc], '_any', n) ?? this.#read(['search'], '_any', n);
    if (!found) return { resultCount: 0, results: [] };
    if (found.sequenced) return found.answer;
    const offset = own ? 0 : hash(norm);
    const results = rotate(Array.isArray(found.answer.results) ? found.answer.results : [], offset + n - 1);
    return { ...found.answer, results };
  }

  async hints(term, country, { signal } = {}) {
    await this.#pause(signal);
    const cc = country.toUpperCase();
    const norm = term.trim().replace(/\s+/gu, ' ').toLowerCase();
    const key = fileKey(norm);
    const found = key && this.#read(['hints', cc], key, this.#count(`hints/${cc}/${norm}`));
    return found ? found.answer : { hints: [] };
  }

  async lookup(ids, country, { signal } = {}) {
    await this.#pause(signal);
    const cc = country.toUpperCase();
    const results = [];
    for (const id of ids) {
      const key = String(Math.trunc(id));
      const n = this.#count(`lookup/${key}`);
      const found = this.#read(['lookup', cc], key, n) ?? this.#read(['lookup'], key, n);
      // A recording of a broken answer is served as it stands, as the feed would.
      if (found && !Array.isArray(found.answer?.results)) return found.answer;
      if (found) results.push(...found.answer.results);
    }
    return { resultCount: results.length, results };
  }

  // Whether a recording answers the app in this storefront; it counts as no check.
  async has(appId, country, { signal } = {}) {
    await this.#pause(signal);
    const key = String(Math.trunc(appId));
    const found = this.#read(['lookup', country.toUpperCase()], key, 1) ?? this.#read(['lookup'], key, 1);
    const results = Array.isArray(found?.answer?.results) ? found.answer.results : [];
    return results.some((result) => result?.trackId === Math.trunc(appId));
  }

  async developer(developerId, country, { signal } = {}) {
    await this.#pause(signal);
    const key = String(Math.trunc(developerId));
    const n = this.#count(`developer/${key}`);
    const found = this.#read(['developers', country.toUpperCase()], key, n) ?? this.#read(['developers'], key, n);
    return found ? found.answer : { resultCount: 0, results: [] };
  }

  async page(appId, country, { signal } = {}) {
    await this.#pause(signal);
    const key = String(Math.trunc(appId));
    const n = this.#count(`page/${key}`);
    const found = this.#read(['pages', country.toUpperCase()], key, n, 'html') ?? this.#read(['pages'], key, n, 'html');
    return found ? found.answer : '<html><body></body></html>';
  }

  async chart(country, { feed = 'topfreeapplications', genre, signal } = {}) {
    await this.#pause(signal);
    const key = fileKey(Number.isSafeInteger(genre) ? `${feed}-${genre}` : feed);
    const found = key && this.#read(['charts', country.toUpperCase()], key, this.#count(`chart/${country}/${key}`));
    if (!found) throw new ToolError('RESOURCE_NOT_FOUND', 'The App Store has no such chart (404).');
    return found.answer;
  }

  async reviews(appId, country, { page = 1, sort = 'recent', signal } = {}) {
    await this.#pause(signal);
    const id = String(Math.trunc(appId));
    const n = Math.max(1, Math.trunc(page));
    const folder = ['reviews', country.toUpperCase()];
    // The most helpful order has recordings of its own where they exist.
    const helpful = `${id}-helpful`;
    const recorded = (name) => fs.existsSync(path.join(this.dir, ...folder, name)) || fs.existsSync(path.join(this.dir, ...folder, `${name}.json`));
    const key = sort === 'helpful' && recorded(helpful) ? helpful : id;
    if (fs.existsSync(path.join(this.dir, ...folder, key))) return this.#read([...folder, key], String(n), null)?.answer ?? null;
    if (n > 1) return null;
    return this.#read(folder, key, 1)?.answer ?? { feed: {} };
  }

  // Check counts survive the process, so a later CLI run continues the sequence.
  persist() {
    if (!this.#dirty || !this.stateFile) return;
    if (!this.#clearedLeftovers) {
      removeStaleTemporaries(this.stateFile);
      this.#clearedLeftovers = true;
    }
    writeFileAtomically(this.stateFile, JSON.stringify(Object.fromEntries(this.#counts)));
    this.#dirty = false;
  }

  #count(key) {
    const n = (this.#counts.get(key) ?? 0) + 1;
    this.#counts.set(key, n);
    this.#dirty = true;
    return n;
  }

  async #pause(signal) {
    signal?.throwIfAborted();
    if (this.delayMs > 0) await sleep(this.delayMs, undefined, { signal });
  }

  // n: the check number, or null for a file that is never sequenced.
  #read(folders, name, n, ext = 'json') {
    const folder = this.#folder(folders);
    const candidates = n === null ? [[`${name}.${ext}`, false]] : [[`${name}~${n}.${ext}`, true], [`${name}.${ext}`, false]];
    for (const [file, sequenced] of candidates) {
      // A file name here is a single name (fileKey, an id, a number), so it is
      // appended without another path.join.
      const full = folder + file;
      if (!fs.existsSync(full)) continue;
      const body = fs.readFileSync(full, 'utf8');
      return { answer: ext === 'json' ? this.#parse(full, body) : body, sequenced };
    }
    return null;
  }

  // The folder's path, with its separator at the end; joined once per folder.
  #folder(folders) {
    const key = folders.join('/');
    let folder = this.#folders.get(key);
    if (folder === undefined) {
      folder = path.join(this.dir, ...folders);
      if (!folder.endsWith(path.sep)) folder += path.sep;
      if (this.#folders.size >= FOLDERS_KEPT) this.#folders.clear();
      this.#folders.set(key, folder);
    }
    return folder;
  }

  // A sync reads the same few recordings a thousand times: a file's text is
  // parsed once and the answer served frozen, so no reader changes what the
  // next one gets. The file is still read every time, and a changed text is
  // parsed anew.
  #parse(full, body) {
    const kept = this.#parsed.get(full);
    if (kept?.body === body) {
      // The most recently served go last, so the least recently served go first.
      this.#parsed.delete(full);
      this.#parsed.set(full, kept);
      return kept.answer;
    }
    const answer = deepFreeze(JSON.parse(body));
    if (kept) this.#forget(full);
    if (body.length <= PARSED_KEPT_CHARS) {
      this.#parsed.set(full, { body, answer });
      this.#parsedChars += body.length;
      for (const [oldest] of this.#parsed) {
        if (this.#parsedChars <= PARSED_KEPT_CHARS) break;
        this.#forget(oldest);
      }
    }
    return answer;
  }

  #forget(full) {
    this.#parsedChars -= this.#parsed.get(full).body.length;
    this.#parsed.delete(full);
  }
}

const FOLDERS_KEPT = 1024;
// The most text of recordings kept parsed at once.
const PARSED_KEPT_CHARS = 4 * 1024 * 1024;

function deepFreeze(value) {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const key of Object.keys(value)) deepFreeze(value[key]);
  }
  return value;
}
