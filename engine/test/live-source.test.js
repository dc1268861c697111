// The live store source against a local HTTP server standing in for the App
// Store's feeds: queries, caching, refusals, back-off, time-outs, offline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { LiveSource } from '../src/store/live.js';
import { RateLimiter } from '../src/store/limiter.js';
import { Store } from '../src/store/source.js';
import { readConfig } from '../src/config.js';
import { startEngine } from './helpers/engine.js';

const APP = { wrapperType: 'software', kind: 'software', trackId: 100000001, trackName: 'Pulse Fitness Tracker', artistName: 'Orvane Test Labs', price: 0 };

// `script` answers each request: a function (req, url) -> [status, body, headers?] or a delay.
async function fakeStore(t, script) {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url);
    const [status, body, headers = {}, delayMs = 0] = script(url, requests.length);
    if (delayMs) await new Promise((resolve) => setTimeout(resolve, delayMs));
    res.writeHead(status, { 'content-type': 'application/json', ...headers });
    res.end(typeof body === 'string' ? body : JSON.stringify(body));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return { base: `http://127.0.0.1:${server.address().port}`, requests };
}

// The time-out is generous: a cold first request on a loaded machine can take
// seconds, and the case that tests time-outs sets its own.
function source(base, overrides = {}) {
  const config = readConfig({ HOME: '/tmp', ASO_STORE_BASE_URL: base, ASO_STORE_BACKOFF_MS: '10', ASO_STORE_TIMEOUT_MS: '30000', ...overrides });
  return new LiveSource(config, { limiter: new RateLimiter({ perMinute: 1000 }) });
}

const found = { resultCount: 1, results: [APP] };
const empty = { resultCount: 0, results: [] };

test('requests use the feeds\' own paths and a good answer is cached', async (t) => {
  const store = await fakeStore(t, () => [200, found]);
  const live = source(store.base);
  assert.deepEqual(await live.search('fitness tracker', 'US'), found);
  assert.deepEqual(await live.search('fitness tracker', 'US'), found);
  await live.lookup([100000001, 200000002], 'GB');
  await live.chart('DE', { feed: 'topfreeapplications', genre: 6013, limit: 50 });
  await live.reviews(100000001, 'US', { page: 2 });
  assert.equal(store.requests.length, 4, 'the repeated search came from the cache');
  const [search, lookup, chart, reviews] = store.requests;
  assert.equal(search.pathname, '/search');
  assert.deepEqual(Object.fromEntries(search.searchParams), { term: 'fitness tracker', country: 'us', entity: 'software', limit: '200' });
  assert.deepEqual([lookup.pathname, lookup.searchParams.get('id'), lookup.searchParams.get('country')], ['/lookup', '100000001,200000002', 'gb']);
  assert.equal(chart.pathname, '/de/rss/topfreeapplications/limit=50/genre=6013/json');
  assert.equal(reviews.pathname, '/us/rss/customerreviews/page=2/id=100000001/sortby=mostrecent/json');
  assert.throws(() => live.chart('US', { feed: '../../x' }), /no chart called/);
});

test('empty answers and failures are never cached', async (t) => {
  const store = await fakeStore(t, (_url, n) => (n <= 2 ? [200, empty] : n === 3 ? [500, 'oops'] : [200, found]));
  const live = source(store.base, { ASO_STORE_BACKOFF_MS: '1' });
  assert.deepEqual(await live.lookup([1], 'US'), empty);
  assert.deepEqual(await live.lookup([1], 'US'), empty);
  assert.deepEqual(await live.lookup([1], 'US'), found, 'a server error is retried');
  assert.equal(store.requests.length, 4);
});

test('refusals back off, then fail as RATE_LIMITED with a plain sentence', async (t) => {
  const flaky = await fakeStore(t, (_url, n) => (n === 1 ? [429, ''] : n === 2 ? [403, ''] : [200, found]));
  assert.deepEqual(await source(flaky.base).search('pulse', 'US'), found);
  assert.equal(flaky.requests.length, 3);

  const refusing = await fakeStore(t, () => [429, '{}', { 'retry-after': '0' }]);
  const live = source(refusing.base);
  await assert.rejects(live.search('pulse', 'US'), (err) => {
    assert.equal(err.code, 'RATE_LIMITED');
    assert.match(err.message, /^The App Store is limiting .* Wait a minute and try again\.$/);
    return true;
  });
  assert.equal(refusing.requests.length, 3);
  await assert.rejects(live.search('pulse', 'US'), { code: 'RATE_LIMITED' });
  assert.equal(refusing.requests.length, 6, 'the refusal was not cached');
});

test('slow, unreachable, broken and missing answers each get their own error', async (t) => {
  const slow = await fakeStore(t, () => [200, found, {}, 1500]);
  await assert.rejects(source(slow.base, { ASO_STORE_TIMEOUT_MS: '100' }).search('x', 'US'), { code: 'REQUEST_TIMEOUT', message: /timed out/ });

  await assert.rejects(source('http://127.0.0.1:9').search('x', 'US'), { code: 'CONNECTION_FAILED', message: /Check that this computer is online/ });

  const garbled = await fakeStore(t, () => [200, '<html>maintenance</html>']);
  await assert.rejects(source(garbled.base).search('x', 'US'), { code: 'SERVICE_UNAVAILABLE' });

  const missing = await fakeStore(t, () => [404, '']);
  await assert.rejects(source(missing.base).reviews(1, 'US'), { code: 'RESOURCE_NOT_FOUND' });

  const controller = new AbortController();
  const pending = source(slow.base).search('y', 'US', { signal: controller.signal });
  controller.abort();
  await assert.rejects(pending, { name: 'AbortError' });
});

// What the store answers for a storefront it doesn't have, and past the review feed's last page.
const COUNTRY_REFUSED = {
  errorMessage: 'Invalid value(s) for key(s): [country]',
  queryParameters: { output: 'json', callback: 'A javascript function to handle your search results', country: 'ISO-2A country code', limit: 'The number of search results to return', term: 'A search string', lang: 'ISO-2A language code' },
};
const PAGE_DEPTH = 'CustomerReviews RSS page depth is limited to 10';

test('a 400 is an answer about the request: asked once, never "try again later"', async (t) => {
  const cases = [
    // [label, call, body of the 400, outcome: null or the error]
    ['a search in storefront UK', (live) => live.search('pulse', 'UK'), COUNTRY_REFUSED, { code: 'VALIDATION_FAILED', message: /^The App Store has no storefront "UK"\. Choose GB for the United Kingdom\.$/ }],
    ['a lookup in an unknown storefront', (live) => live.lookup([1500000001], 'xk'), COUNTRY_REFUSED, { code: 'VALIDATION_FAILED', message: /^The App Store has no storefront "XK"\. Check the storefront code and try again\.$/ }],
    ['a review page past the last one', (live) => live.reviews(1500000001, 'US', { page: 10 }), PAGE_DEPTH, null],
    ['a first review page refused', (live) => live.reviews(1500000001, 'US'), PAGE_DEPTH, { code: 'VALIDATION_FAILED', message: /^The App Store didn't accept this request \(400 bad request\)/ }],
    ['another key refused', (live) => live.search('pulse', 'US'), { errorMessage: 'Invalid value(s) for key(s): [limit]' }, { code: 'VALIDATION_FAILED', message: /^The App Store didn't accept this request/ }],
  ];
  for (const [label, call, body, outcome] of cases) {
    const store = await fakeStore(t, () => [400, body]);
    const answer = call(source(store.base));
    if (outcome === null) assert.equal(await answer, null, label);
    else await assert.rejects(answer, (err) => err.code === outcome.code && outcome.message.test(err.message), label);
    assert.equal(store.requests.length, 1, `${label}: asked once`);
  }

  const store = await fakeStore(t, () => [200, { feed: {} }]);
  assert.equal(await source(store.base).reviews(1500000001, 'US', { page: 11 }), null, 'the feed has no 11th page');
  assert.equal(store.requests.length, 0, 'so it is not asked for');
});

function reviewPage(page, { last, ids = [] }) {
  const href = (p) => `https://itunes.apple.com/us/rss/customerreviews/page=${p}/id=1500000001/sortby=mostrecent/xml?urlDesc=/customerreviews/page=${p}/id=1500000001/sortby=mostrecent/json`;
  const link = [{ attributes: { rel: 'self', href: href(page) } }, { attributes: { rel: 'first', href: href(1) } }];
  if (last) link.push({ attributes: { rel: 'last', href: href(last) } });
  const entry = ids.map((id) => ({ author: { name: { label: 'someone' } }, 'im:rating': { label: '4' }, id: { label: id }, title: { label: `Review ${id}` }, content: { label: 'Fine.', attributes: { type: 'text' } } }));
  return { feed: { author: { name: { label: 'iTunes Store' } }, ...(entry.length > 0 ? { entry } : {}), link, id: { label: href(page) } } };
}

test('a reader of many review pages goes on past an empty page to the last one', async (t) => {
  const cases = [
    // [label, the pages the feed has (400 beyond them), pages asked for, review ids read]
    ['the feed names its last page', [{ last: 3, ids: ['a1', 'a2'] }, { last: 3 }, { last: 3, ids: ['c1'] }], 3, ['a1', 'a2', 'c1']],
    ['no last page named: on to the end', [{ ids: ['a1', 'a2'] }, {}, { ids: ['a2', 'c1'] }], 4, ['a1', 'a2', 'c1']],
  ];
  for (const [label, pages, asked, ids] of cases) {
    const store = await fakeStore(t, (url) => {
      const page = Number(/page=(\d+)/.exec(url.pathname)[1]);
      return page <= pages.length ? [200, reviewPage(page, pages[page - 1])] : [400, PAGE_DEPTH];
    });
    const { reviews, pages: read } = await new Store(source(store.base)).reviewPages(1500000001, 'US');
    assert.deepEqual(reviews.map((r) => r.id), ids, `${label}: a review that moved on a page is read once`);
    assert.equal(read, pages.length, label);
    assert.equal(store.requests.length, asked, `${label}: pages asked for`);
  }
});

test('the limiter lets a set number of requests through per window, in order', async () => {
  let clock = 0;
  const limiter = new RateLimiter({ perMinute: 2, windowMs: 60_000, now: () => clock, wait: async (ms) => { clock += ms; } });
  const granted = [];
  await Promise.all([1, 2, 3, 4, 5].map((n) => limiter.acquire().then((ticket) => { granted.push([n, clock]); ticket.finish(); })));
  assert.deepEqual(granted, [[1, 0], [2, 0], [3, 60_000], [4, 60_000], [5, 120_000]]);
  limiter.backOff(5_000);
  await limiter.acquire();
  assert.equal(clock, 125_000, 'a free slot still waits out the back-off');
  limiter.backOff(250_000);
  const before = clock;
  await limiter.acquire();
  assert.equal(clock - before, 250_000, 'a back-off holds every request');
});

test('the server uses the live source when no fixtures are named', async (t) => {
  const store = await fakeStore(t, (url) => (url.pathname === '/lookup' && url.searchParams.get('id') === '100000001' ? [200, found] : [429, '']));
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: store.base, ASO_STORE_BACKOFF_MS: '5' } });
  const ok = await engine.call('get_app_details', { app: '100000001', country: 'US' });
  assert.equal(ok.value.app.name, 'Pulse Fitness Tracker');
  const limited = await engine.call('get_app_details', { app: '200000002', country: 'US' });
  assert.equal(limited.isError, true);
  assert.equal(limited.value.error.code, 'RATE_LIMITED');
});

test('app pages are read from the page host as HTML, and their similar apps parsed', async (t) => {
  const html = '<html><body><section><h2>You Might Also Like</h2><a href="/us/app/two/id222222">Two</a></section>' + ' '.repeat(200) + '</body></html>';
  const store = await fakeStore(t, () => [200, html, { 'content-type': 'text/html' }]);
  const live = source(store.base, { ASO_STORE_PAGE_BASE_URL: store.base });
  const page = await new Store(live).page(123456, 'GB');
  assert.deepEqual(page.similar, [{ app_id: 222222 }]);
  assert.equal(store.requests[0].pathname, '/gb/app/id123456');
  await live.page(123456, 'GB');
  assert.equal(store.requests.length, 1, 'a page is cached like the feeds');
});

test('an app the live store no longer lists is named apart, and the others still come back', async (t) => {
  // The lookup answers only the ids it knows; a delisted one is simply missing.
  const store = await fakeStore(t, (url) => {
    const ids = (url.searchParams.get('id') ?? '').split(',');
    const results = ids.includes('100000001') ? [APP] : [];
    return [200, { resultCount: results.length, results }];
  });
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: store.base } });
  const compared = await engine.call('compare_apps', { apps: ['100000001', '777777777'], country: 'US', description_chars: 0 });
  assert.equal(compared.isError, false);
  assert.deepEqual(compared.value.apps.map((app) => app.app_id), [100000001]);
  assert.deepEqual(compared.value.not_found, [777777777]);

  const alone = await engine.call('get_app_details', { app: '777777777', country: 'US', include_page_data: false });
  assert.equal(alone.isError, true);
  assert.equal(alone.value.error.code, 'APP_NOT_FOUND');
  assert.match(alone.value.error.message, /was not found in the US storefront/);

  // Watching goes by the same answer: the known app is watched, the delisted one refused.
  const watched = await engine.call('watch_add', { kind: 'app', app_id: '100000001', country: 'US' });
  assert.equal(watched.value.added, true);
  const refused = await engine.call('watch_add', { kind: 'app', app_id: '777777777', country: 'US' });
  assert.equal(refused.value.error?.code, 'APP_NOT_FOUND');
  assert.deepEqual((await engine.call('watch_list')).value.apps.map((app) => app.app_id), [100000001]);
});
