// get_app_reviews over the recorded review feeds and over a local stand-in for
// the live feed: paging, storefront, order, filters, limits and the summary.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startEngine } from './helpers/engine.js';
import { themeCounts, reviewSummary } from '../src/tools/reviews.js';

const HABITS = '300000015';

test('get_app_reviews reads every page of the feed, newest first, each review once', async (t) => {
  const { engine } = await startEngine(t);
  const { isError, value } = await engine.call('get_app_reviews', { app_id: HABITS, country: 'US', limit: 250, max_pages: 5, sort: 'recent' });
  assert.equal(isError, false);
  assert.equal(value.app_id, 300000015);
  assert.equal(value.country, 'US');
  assert.deepEqual(value.reviews.map((r) => r.id), ['30001', '30002', '30003', '30004', '30005', '30006', '30007']);
  assert.deepEqual(value.reviews[0], {
    id: '30001', rating: 1, title: 'Crashes constantly', text: 'The app crashes every time I open my garden. Please fix.',
    version: '2.4', date: '2024-06-09T17:00:00.000Z', author: 'user30001',
  });
  assert.equal(value.meta.pages_read, 2, 'the feed names page 2 as its last');
  assert.deepEqual(value.summary.rating_counts, { 1: 2, 2: 2, 3: 1, 4: 1, 5: 1 });
  assert.equal(value.summary.count, 7);
  assert.equal(value.summary.average_rating, 2.57);
  assert.deepEqual(value.summary.theme_counts_heuristic, {
    bugs_crashes: 2, subscription: 1, data_loss_sync: 1, support: 1, missing_features: 1, ads: 1, pricing: 1,
  });
  // The screen shows the notes that speak of reviews and hides the one about the heuristic.
  const shown = value.meta.limitations.filter((note) => /review/i.test(note) && !/theme_counts/i.test(note));
  assert.ok(shown.some((note) => note.includes('US storefront')), shown.join(' | '));
  assert.ok(value.meta.limitations.some((note) => note.includes('theme_counts_heuristic')));

  // German storefront: past the empty second page to the third; the app's own entry has no rating.
  const german = (await engine.call('get_app_reviews', { app_id: 1500000001, country: 'de' })).value;
  assert.deepEqual(german.reviews.map((r) => r.id), ['10900000003', '10900000002', '10900000001', '10800000001']);
  assert.equal(german.country, 'DE');
  assert.equal(german.reviews[1].date, undefined, 'a review without a date has none');
  assert.equal(german.meta.pages_read, 3);

  const none = (await engine.call('get_app_reviews', { app_id: '123456789', country: 'US' })).value;
  assert.deepEqual(none.reviews, []);
  assert.equal(none.summary.average_rating, null);
});

test('get_app_reviews filters by rating, stops at the limit and the page count, and orders by helpfulness', async (t) => {
  const { engine } = await startEngine(t);
  const ids = async (args) => (await engine.call('get_app_reviews', { app_id: HABITS, country: 'US', ...args })).value;

  const negative = await ids({ limit: 100, rating_filter: [1, 2], max_pages: 3 });
  assert.deepEqual(negative.reviews.map((r) => r.id), ['30001', '30002', '30004', '30007']);
  assert.ok(negative.meta.limitations.some((note) => note === 'Only reviews rated 1, 2 stars are included.'));
  assert.equal(negative.summary.theme_counts_heuristic.ads, undefined, 'themes count the returned reviews only');

  const three = await ids({ limit: 3 });
  assert.deepEqual(three.reviews.map((r) => r.id), ['30001', '30002', '30003']);
  assert.equal(three.meta.pages_read, 1, 'no page is read past the limit');
  assert.ok(three.meta.limitations.includes('The list stops at the limit of 3 reviews.'));

  const onePage = await ids({ max_pages: 1 });
  assert.equal(onePage.reviews.length, 5);
  assert.ok(onePage.meta.limitations.includes('Only the first 1 review pages were read.'));

  const helpful = await ids({ sort: 'helpful' });
  assert.equal(helpful.sort, 'helpful');
  assert.deepEqual(helpful.reviews.map((r) => r.id), ['30004', '30002', '30006']);
});

test('get_app_reviews refuses arguments it cannot use', async (t) => {
  const { engine } = await startEngine(t);
  const cases = [
    [{ app_id: 'pulse', country: 'US' }, /"app_id" must be an App Store app id/],
    [{ app_id: HABITS, country: 'USA' }, /storefront/],
    [{ app_id: HABITS, sort: 'oldest' }, /"sort" must be one of "recent", "helpful"/],
    [{ app_id: HABITS, rating_filter: [6] }, /rating_filter\[0\]/],
    [{ app_id: HABITS, limit: 0 }, /"limit"/],
    [{ app_id: HABITS, max_pages: 11 }, /"max_pages"/],
    [{ country: 'US' }, /"app_id" is missing/],
  ];
  for (const [args, message] of cases) {
    const { isError, value } = await engine.call('get_app_reviews', args);
    assert.equal(isError, true, JSON.stringify(args));
    assert.equal(value.error.code, 'VALIDATION_FAILED', JSON.stringify(args));
    assert.match(value.error.message, message, JSON.stringify(args));
  }
});

test('get_app_reviews asks the live feed for the storefront, the order and only the pages it needs', async (t) => {
  const requests = [];
  const page = (n) => ({
    feed: {
      entry: Array.from({ length: 50 }, (_, i) => ({ 'im:rating': { label: String(1 + (i % 5)) }, id: { label: `${n}-${i}` }, title: { label: 'T' }, content: { label: 'Fine.' } })),
      link: [{ attributes: { rel: 'last', href: `https://itunes.apple.com/gb/rss/customerreviews/page=4/id=${HABITS}/sortby=mosthelpful/xml` } }],
    },
  });
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url.pathname);
    const n = Number(/page=(\d+)/.exec(url.pathname)?.[1]);
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(page(n)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  const { engine } = await startEngine(t, { env: { ASO_STORE_FIXTURES: '', ASO_STORE_BASE_URL: `http://127.0.0.1:${server.address().port}` } });

  const { value } = await engine.call('get_app_reviews', { app_id: HABITS, country: 'gb', limit: 120, sort: 'helpful' });
  assert.equal(value.reviews.length, 120);
  assert.deepEqual(requests, [1, 2, 3].map((n) => `/gb/rss/customerreviews/page=${n}/id=${HABITS}/sortby=mosthelpful/json`));

  requests.length = 0;
  const recent = (await engine.call('get_app_reviews', { app_id: HABITS, country: 'GB', limit: 10 })).value;
  assert.equal(recent.reviews.length, 10);
  assert.deepEqual(requests, [`/gb/rss/customerreviews/page=1/id=${HABITS}/sortby=mostrecent/json`]);
});

test('theme counts match each theme once per review', () => {
  const cases = [
    [{ title: 'Crash', text: 'It crashes and crashes. Bugs everywhere.' }, { bugs_crashes: 1 }],
    [{ title: 'Ads', text: '' }, { ads: 1 }],
    [{ title: 'Loads', text: 'Uploads fine, downloads fine.' }, {}],
    [{ title: 'Please add export', text: 'I wish it synced with my watch.' }, { missing_features: 1, data_loss_sync: 1 }],
    [{ title: 'Refund', text: 'Charged twice and customer service never answered.' }, { subscription: 1, support: 1 }],
    [{ title: 'Great', text: 'Worth every penny.' }, {}],
  ];
  for (const [review, counts] of cases) assert.deepEqual(themeCounts([review]), counts, review.text);
  assert.deepEqual(reviewSummary([]), { count: 0, average_rating: null, rating_counts: { 1: 0, 2: 0, 3: 0, 4: 0, 5: 0 }, theme_counts_heuristic: {} });
});
