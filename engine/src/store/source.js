// The store as the tools see it: the configured source (live or fixtures) plus
// the shared parsers.
import path from 'node:path';
import { LiveSource } from './live.js';
import { FixtureSource } from './fixtures.js';
import { appRowFromResult, resultsOf, chartRows, reviewRows } from './parse.js';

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
  constructor(source, now = () => Date.now()) {
    this.source = source;
    this.now = now;
  }

  async search(term, country, { signal } = {}) {
    return resultsOf(await this.source.search(term, country, { signal })).map((r) => appRowFromResult(r, { now: this.now() }));
  }

  // Rows by app id; ids the store doesn't know are simply absent.
  async lookup(ids, country, { signal, descriptionChars = 0, pageData = false } = {}) {
    const rows = new Map();
    if (ids.length === 0) return rows;
    const answer = await this.source.lookup(ids, country, { signal });
    for (const result of resultsOf(answer)) {
      rows.set(result.trackId, appRowFromResult(result, { now: this.now(), descriptionChars, pageData }));
    }
    return rows;
  }

  async chart(country, options = {}) {
    return chartRows(await this.source.chart(country, options));
  }

  async reviews(appId, country, options = {}) {
    return reviewRows(await this.source.reviews(appId, country, options));
  }

  persist() {
    this.source.persist();
  }
}
