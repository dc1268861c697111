// The pure parts of competitor tracking: the threat score, the store page
// reader, screenshot differences and rating growth.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { threatScore, genericApp } from '../src/estimates.js';
import { pageData, appIdFromText } from '../src/store/page.js';
import { screenshotDiff, ratingGrowth, valueAt, valueFrom } from '../src/tracking/rivals.js';

const STRONG = { keywordsRanked: 3, keywordsTracked: 5, bestKeywordPosition: 2, chartPosition: 20, chartClimb: 15, similar: true, ratingsPerDay: 40, daysSinceRelease: 20, sameCategory: true };

test('threat score: bounded for any input, 0 for nothing, each part at most its weight', () => {
  assert.equal(threatScore({}), 0);
  assert.equal(threatScore(), 0);
  const max = threatScore({ keywordsRanked: 9, keywordsTracked: 9, bestKeywordPosition: 1, chartPosition: 1, chartClimb: 999, similar: true, ratingsPerDay: 1e9, daysSinceRelease: 0, sameCategory: true });
  assert.equal(max, 100);
  const wild = [NaN, -5, 0, 1, 3.7, 1e12, Infinity, -Infinity, undefined, null, '7'];
  let seed = 7;
  const pick = () => { seed = (seed * 1103515245 + 12345) % 2 ** 31; return wild[seed % wild.length]; };
  for (let i = 0; i < 500; i += 1) {
    const s = threatScore({ keywordsRanked: pick(), keywordsTracked: pick(), bestKeywordPosition: pick(), chartPosition: pick(), chartClimb: pick(), similar: pick() === 1, ratingsPerDay: pick(), daysSinceRelease: pick(), sameCategory: pick() === 0 });
    assert.ok(Number.isInteger(s) && s >= 0 && s <= 100, `score ${s}`);
  }
  // One signal alone is worth at most its weight.
  assert.equal(threatScore({ similar: true }), 15);
  assert.equal(threatScore({ sameCategory: true }), 10);
  assert.ok(threatScore({ chartPosition: 1, chartClimb: 100 }) <= 20);
  assert.ok(threatScore({ keywordsRanked: 5, keywordsTracked: 5, bestKeywordPosition: 1 }) <= 30);
});

test('threat score: never falls when a signal gets stronger, and moves little for a small step', () => {
  const stronger = [
    ['more keywords ranked', { keywordsRanked: 1 }, { keywordsRanked: 2 }],
    ['a better keyword place', { bestKeywordPosition: 8 }, { bestKeywordPosition: 3 }],
    ['fewer keywords tracked', { keywordsTracked: 10 }, { keywordsTracked: 4 }],
    ['a better chart place', { chartPosition: 90 }, { chartPosition: 10 }],
    ['a bigger climb', { chartClimb: 5 }, { chartClimb: 20 }],
    ['on the similar list', { similar: false }, { similar: true }],
    ['faster rating growth', { ratingsPerDay: 2 }, { ratingsPerDay: 200 }],
    ['a newer release', { daysSinceRelease: 300 }, { daysSinceRelease: 3 }],
    ['in your category', { sameCategory: false }, { sameCategory: true }],
  ];
  const bases = [{ ...STRONG }, { keywordsRanked: 1, keywordsTracked: 6, bestKeywordPosition: 9, chartPosition: 150, daysSinceRelease: 200 }];
  for (const base of bases) {
    for (const [what, weak, strong] of stronger) {
      assert.ok(threatScore({ ...base, ...strong }) >= threatScore({ ...base, ...weak }), what);
    }
  }
  for (let place = 1; place < 10; place += 1) {
    const step = threatScore({ ...STRONG, bestKeywordPosition: place }) - threatScore({ ...STRONG, bestKeywordPosition: place + 1 });
    assert.ok(step >= 0 && step <= 2, `one keyword place moves the score by ${step}`);
  }
  for (let place = 1; place < 200; place += 7) {
    const step = threatScore({ ...STRONG, chartPosition: place }) - threatScore({ ...STRONG, chartPosition: place + 1 });
    assert.ok(step >= 0 && step <= 1, `one chart place moves the score by ${step}`);
  }
  assert.equal(threatScore({ ...STRONG }), threatScore(Object.fromEntries(Object.entries(STRONG).reverse())), 'same input, same score');
  assert.deepEqual([genericApp({ ratingCount: 2e6, sameCategory: false }), genericApp({ ratingCount: 2e6, sameCategory: true }), genericApp({ ratingCount: 1000 })], [true, false, false]);
});

test('store page: the JSON form and the markup form read the same', () => {
  const json = `<script type="application/json" id="serialized-server-data">${JSON.stringify({ shelves: [
    { id: 'product', items: [{ id: '123456', title: 'Me', subtitle: 'Walk more &amp; better' }] },
    { title: 'In-App Purchases', items: [{ name: 'Pro', price: '$1.99' }] },
    { title: 'You Might Also Like', items: [{ id: '222222', title: 'Two' }, { id: '123456' }, { adamId: 333333, name: 'Three' }, { id: '222222' }] },
  ] })}</script><script type="application/json">{broken</script>`;
  const markup = `<h2 class="product-header__subtitle app-header__subtitle">Walk more &amp; better</h2>
    <section><h2>In-App Purchases</h2><ol><li><span class="a">Pro</span><span class="b">$1.99</span></li><li><span>lonely</span></li></ol></section>
    <section><h2>You Might Also Like</h2><a href="https://apps.apple.com/us/app/two/id222222"><h3 class="we-lockup__title">Two</h3></a>
    <a href="/us/app/me/id123456">Me</a><a href="https://apps.apple.com/us/app/three/id333333?x=1"><p class="lockup__name">Three</p></a></section>`;
  const fromJson = pageData(json, 123456);
  assert.deepEqual(fromJson.iap, [{ name: 'Pro', price: '$1.99' }]);
  assert.deepEqual(fromJson.similar, [{ app_id: 222222, name: 'Two' }, { app_id: 333333, name: 'Three' }], 'the app itself and repeats left out');
  assert.equal(fromJson.subtitle, 'Walk more &amp; better', 'JSON text is taken as written');
  assert.deepEqual(pageData(markup, 123456), { subtitle: 'Walk more & better', iap: [{ name: 'Pro', price: '$1.99' }], similar: [{ app_id: 222222, name: 'Two' }, { app_id: 333333, name: 'Three' }] });
  assert.deepEqual(pageData('<html><body>Nothing here</body></html>', 1), {}, 'what the page does not show is left out');
  assert.deepEqual(pageData(undefined, 1), {});
});

test('store links and ids in typed text', () => {
  const cases = [
    ['https://apps.apple.com/us/app/striderun/id200000002', 200000002],
    ['apps.apple.com/gb/app/id1234567890?mt=8', 1234567890],
    ['https://itunes.apple.com/us/app/x/id12345', 12345],
    ['  200000002 ', 200000002],
    ['12345', undefined],
    ['striderun id200000002', undefined],
    ['https://example.com/app/id200000002', undefined],
    ['https://apps.apple.com/us/app/striderun', undefined],
  ];
  for (const [text, id] of cases) assert.equal(appIdFromText(text), id, text);
});

test('screenshot sets: added, removed, replaced in place and reordered', () => {
  const cases = [
    [['a', 'b'], ['a', 'b'], { added: [], removed: [], replaced: 0, reordered: false }],
    [['a', 'b'], ['a', 'c'], { added: ['c'], removed: ['b'], replaced: 1, reordered: false }],
    [['a', 'b', 'c'], ['c', 'a', 'b'], { added: [], removed: [], replaced: 0, reordered: true }],
    [[], ['x'], { added: ['x'], removed: [], replaced: 0, reordered: false }],
    [null, undefined, { added: [], removed: [], replaced: 0, reordered: false }],
  ];
  for (const [before, after, diff] of cases) assert.deepEqual(screenshotDiff(before, after), diff, JSON.stringify([before, after]));
});

test('rating growth from the counts the syncs saw', () => {
  const at = (day, hour, value) => ({ ts: new Date(Date.UTC(2025, 5, day, hour)).toISOString(), value });
  assert.equal(ratingGrowth([]).status, 'insufficient_data');
  assert.equal(ratingGrowth([at(1, 8, 100), at(1, 20, 110)]).status, 'insufficient_data', 'one day only');
  const two = ratingGrowth([at(1, 8, 100), at(3, 8, 120)]);
  assert.deepEqual([two.status, two.daily_rating_growth_recent, two.accelerating, two.daily_rating_growth_prior], ['ok', 10, false, undefined]);
  const faster = ratingGrowth([at(1, 8, 100), at(2, 8, 102), at(2, 20, 103), at(3, 8, 112)]);
  assert.deepEqual([faster.daily_rating_growth_prior, faster.daily_rating_growth_recent, faster.accelerating], [2, 10, true]);
  const steady = ratingGrowth([at(1, 8, 100), at(2, 8, 110), at(3, 8, 121)]);
  assert.equal(steady.accelerating, false, 'a tenth faster is not speeding up');
  const series = [at(1, 8, 1), at(3, 8, 2)];
  assert.deepEqual([valueAt(series, at(2, 0).ts), valueAt(series, at(0, 0).ts), valueFrom(series, at(2, 0).ts), valueFrom(series, at(4, 0).ts)], [1, undefined, 2, undefined]);
});
