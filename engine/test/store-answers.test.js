// Recorded store answers read the same through both sources: the fixture source
// over its folder, and the live source over a local server that replays the
// folder at the live feeds' paths, with their status codes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { FixtureSource } from '../src/store/fixtures.js';
import { LiveSource } from '../src/store/live.js';
import { RateLimiter } from '../src/store/limiter.js';
import { Store } from '../src/store/source.js';
import { readConfig } from '../src/config.js';
import { FIXTURES } from './helpers/engine.js';

const NOW = Date.parse('2024-05-11T10:00:00Z');

async function replayServer(t) {
  const recorded = new FixtureSource(FIXTURES);
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    const send = (status, body) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(typeof body === 'string' ? body : JSON.stringify(body));
    };
    const country = url.searchParams.get('country');
    let match;
    if (url.pathname === '/search') {
      send(200, await recorded.search(url.searchParams.get('term'), country));
    } else if (url.pathname === '/lookup' && url.searchParams.has('limit')) {
      send(200, await recorded.developer(Number(url.searchParams.get('id')), country));
    } else if (url.pathname === '/lookup') {
      send(200, await recorded.lookup(url.searchParams.get('id').split(',').map(Number), country));
    } else if ((match = /^\/(\w\w)\/rss\/customerreviews\/page=(\d+)\/id=(\d+)\/sortby=mostrecent\/json$/.exec(url.pathname))) {
      const page = await recorded.reviews(Number(match[3]), match[1], { page: Number(match[2]) });
      if (page === null) send(400, 'CustomerReviews RSS page depth is limited to 10');
      else send(200, page);
    } else if ((match = /^\/(\w\w)\/rss\/(\w+)\/limit=\d+\/(?:genre=(\d+)\/)?json$/.exec(url.pathname))) {
      recorded.chart(match[1], { feed: match[2], genre: match[3] ? Number(match[3]) : undefined })
        .then((chart) => send(200, chart), () => send(404, ''));
    } else {
      send(404, '');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return `http://127.0.0.1:${server.address().port}`;
}

const SOURCES = [
  ['fixture source', async () => new FixtureSource(FIXTURES)],
  ['live source', async (t) => {
    const config = readConfig({ HOME: '/tmp', ASO_STORE_BASE_URL: await replayServer(t), ASO_STORE_TIMEOUT_MS: '30000' });
    return new LiveSource(config, { limiter: new RateLimiter({ perMinute: 1000 }) });
  }],
];

for (const [name, open] of SOURCES) {
  test(`${name}: a German storefront gives English categories, one date form, each language once`, async (t) => {
    const store = new Store(await open(t), () => NOW);
    const searched = await store.search('Schrittzähler', 'DE');
    const looked = await store.lookup([1500000001, 1500000002], 'DE', { pageData: true });
    const charted = await store.chart('DE');

    assert.deepEqual(searched.map((r) => r.app_id), [1500000001, 1500000003, 1500000002]);
    const app = looked.get(1500000001);
    const inChart = charted.find((r) => r.app_id === 1500000001);
    assert.deepEqual([searched[0].category, app.category, inChart.category], ['Health & Fitness', 'Health & Fitness', 'Health & Fitness']);
    assert.deepEqual(app.genres, ['Health & Fitness', 'Sports'], 'the lookup\'s German genres are named in English');
    assert.deepEqual(looked.get(1500000002).genres, ['Health & Fitness', 'Productivity']);
    assert.deepEqual(charted.map((r) => r.category), ['Photo & Video', 'Health & Fitness', 'Weather', 'Games', 'Health & Fitness']);

    assert.equal(inChart.released, '2021-06-14T07:00:00.000Z', 'the chart writes -07:00');
    assert.equal(app.released, inChart.released, 'the lookup writes Z');
    assert.deepEqual([app.last_updated, app.days_since_update], ['2024-03-05T08:00:00.000Z', 67]);

    assert.deepEqual([app.languages, app.languages_count], [['DE', 'EN', 'FR'], 3]);
    assert.deepEqual([app.price, app.free, app.currency, inChart.price, inChart.currency], [0, true, 'EUR', 0, 'EUR']);
    assert.deepEqual([looked.get(1500000002).price, looked.get(1500000002).free], [3.99, false]);

    const unrelated = await store.search('gibt es nicht', 'DE');
    assert.ok(unrelated.length > 0, 'an unknown term is answered with other apps, as the store does');
    assert.ok(unrelated.every((r) => r.category !== 'Health & Fitness'));
  });

  test(`${name}: a developer's catalogue, the artist entry apart from its apps`, async (t) => {
    const store = new Store(await open(t), () => NOW);
    const developer = await store.developer(100000008, 'US');
    assert.deepEqual([developer.name, developer.id], ['Orvane Test Labs', 100000008]);
    assert.deepEqual(developer.apps.map((app) => [app.app_id, app.release_date]), [
      [100000001, '2020-01-15T08:00:00.000Z'], [100000002, '2022-03-10T08:00:00.000Z'], [100000003, '2023-07-20T08:00:00.000Z'],
    ]);
    assert.deepEqual((await store.developer(900000001, 'US')).apps, []);
    assert.equal(await store.developer(999999999, 'US'), null, 'no artist and no apps: no such developer');
  });

  test(`${name}: review pages follow the page asked for, past an empty page, up to the last`, async (t) => {
    const store = new Store(await open(t), () => NOW);
    const { reviews, pages } = await store.reviewPages(1500000001, 'DE');
    assert.equal(pages, 3, 'page 2 is empty; page 3 is the last the feed names');
    assert.deepEqual(reviews.map((r) => [r.id, r.rating, r.updated ?? null]), [
      ['10900000003', 5, '2024-05-09T18:42:10.000Z'],
      ['10900000002', 2, null],
      ['10900000001', 4, '2024-05-07T15:05:33.000Z'],
      ['10800000001', 1, '2024-04-03T02:00:00.000Z'],
    ], 'the app\'s own entry is no review; a lone review on page 3 comes bare');

    assert.deepEqual((await store.reviews(1500000001, 'DE', { page: 3 })).map((r) => r.title), ['Stürzt ab']);
    assert.deepEqual(await store.reviews(1500000001, 'DE', { page: 4 }), [], 'past the last page');
    assert.deepEqual((await store.reviewPages(1500000001, 'DE', { maxPages: 2 })).reviews.length, 3);

    const single = await store.reviewPages(100000001, 'US');
    assert.deepEqual([single.pages, single.reviews.map((r) => r.title)], [1, ['Love it', 'Crashes']], 'a one-page recording ends after page 1');
    assert.deepEqual(await store.reviewPages(1500000003, 'DE'), { reviews: [], pages: 1 }, 'an app without reviews');
  });
}
