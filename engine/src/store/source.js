// The store as the tools see it: the configured source (live or fixtures) plus
// the shared parsers. A source answers reviews(id, country, {page}) with the
// feed's page, or null for a page past the last one. Every call's options name
// the store's `priority`, the limiter lane a live request waits in.
import path from 'node:path';
import { LiveSource } from './live.js';
import { FixtureSource } from './fixtures.js';
import { pageData } from './page.js';
import { appRowFromResult, developerOf, isoDate, resultsOf, chartRows, reviewRows, lastReviewPage, hintTerms, MAX_REVIEW_PAGES } from './parse.js';

export function createSource(config) {
  if (config.fixturesDir) {
    return new FixtureSource(config.fixturesDir, {
      stateFile: path.join(config.home, 'fixture-checks.json'),
      delayMs: Number.parseInt(config.env.ASO_STORE_FIXTURE_DELAY_MS ?? '0', 10) || 0,
    });
  }
  return new LiveSource(config);
}

export class Store {
  #background = null;

  // `priority`: the limiter's lane of this store's requests (store/limiter.js).
  constructor(source, now = () => Date.now(), priority = 'interactive') {
    this.source = source;
    this.now = now;
    this.priority = priority;
  }

  // The same store for work that queues behind every interactive request.
  background() {
    if (this.priority === 'background') return this;
    this.#background ??= new Store(this.source, this.now, 'background');
    return this.#background;
  }

  async search(term, country, { signal } = {}) {
    // The first release date tells new entrants among the results.
    const answer = await this.source.search(term, country, { signal, priority: this.priority });
    // One answer, one moment: its rows' ages are counted from the same time.
    const options = { now: this.now() };
    return resultsOf(answer).map((r) => {
      const row = appRowFromResult(r, options);
      const released = isoDate(r.releaseDate);
      if (released) row.release_date = released;
      return row;
    });
  }

  // The search field's suggestions for `term`, lower-case, in the store's
  // order; `supported` is false where the storefront has none to ask for.
  async hints(term, country, { signal } = {}) {
    const answer = await this.source.hints(term, country, { signal, priority: this.priority });
    return { terms: hintTerms(answer), supported: answer?.unsupported !== true };
  }

  // Rows by app id; ids the store doesn't know are simply absent.
  async lookup(ids, country, { signal, descriptionChars = 0, pageData = false, details = false } = {}) {
    const rows = new Map();
    if (ids.length === 0) return rows;
    const answer = await this.source.lookup(ids, country, { signal, priority: this.priority });
    for (const result of resultsOf(answer)) {
      rows.set(result.trackId, appRowFromResult(result, { now: this.now(), descriptionChars, pageData, details }));
    }
    return rows;
  }

  // Whether the store knows the app in this storefront. A source may answer it without
  // counting a check of the app (the recorded answers do); otherwise it is a lookup.
  async has(appId, country, { signal } = {}) {
    if (typeof this.source.has === 'function') return this.source.has(appId, country, { signal, priority: this.priority });
    return (await this.lookup([appId], country, { signal })).has(appId);
  }

  // Everything one developer publishes in a storefront: {name, id, apps}, the
  // apps as rows with their first release date. null when the store knows no
  // developer by this id there.
  async developer(developerId, country, { signal } = {}) {
    const found = developerOf(await this.source.developer(developerId, country, { signal, priority: this.priority }));
    const apps = found.apps
      .filter((result) => result.artistId === undefined || result.artistId === developerId)
      .map((result) => {
        const row = appRowFromResult(result, { now: this.now() });
        const released = isoDate(result.releaseDate);
        if (released) row.release_date = released;
        return row;
      });
    if (found.name === undefined && apps.length === 0) return null;
    return { name: found.name ?? apps.find((app) => app.developer)?.developer, id: developerId, apps };
  }

  // What the app's web page adds to its row: subtitle, in-app purchases and
  // the "You Might Also Like" list (store/page.js).
  async page(appId, country, { signal } = {}) {
    return pageData(await this.source.page(appId, country, { signal, priority: this.priority }), appId);
  }

  async chart(country, options = {}) {
    return chartRows(await this.source.chart(country, { ...options, priority: this.priority }));
  }

  async reviews(appId, country, options = {}) {
    const answer = await this.source.reviews(appId, country, { ...options, priority: this.priority });
    return answer === null ? [] : reviewRows(answer);
  }

  // Reviews over several pages, newest first unless `sort` is "helpful". The
  // feed may answer an empty page in the middle of its range, so reading goes on
  // to the last page the feed names and ends early only past the end, or once
  // `limit` reviews that `keep` accepts are in hand. A review that moved to the
  // next page while reading is kept once.
  async reviewPages(appId, country, { maxPages = MAX_REVIEW_PAGES, sort = 'recent', keep = () => true, limit = Infinity, signal } = {}) {
    const reviews = [];
    const seen = new Set();
    let last = Math.min(Math.max(1, Math.trunc(maxPages)), MAX_REVIEW_PAGES);
    let pages = 0;
    for (let page = 1; page <= last && reviews.length < limit; page += 1) {
      const answer = await this.source.reviews(appId, country, { page, sort, signal, priority: this.priority });
      if (answer === null) break;
      pages = page;
      if (page === 1) last = Math.min(last, lastReviewPage(answer) ?? last);
      for (const row of reviewRows(answer)) {
        if (row.id !== undefined && seen.has(row.id)) continue;
        if (row.id !== undefined) seen.add(row.id);
        if (!keep(row)) continue;
        reviews.push(row);
        if (reviews.length >= limit) break;
      }
    }
    return { reviews, pages };
  }

  persist() {
    this.source.persist();
  }
}
