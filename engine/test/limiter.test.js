// The store rate limiter: the interactive lane, cancellation, and one limit
// shared by every engine of a data folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { RateLimiter, SharedLedger } from '../src/store/limiter.js';
import { LiveSource } from '../src/store/live.js';
import { readConfig } from '../src/config.js';
import { createContext } from '../src/context.js';
import { runSync } from '../src/tracking/sync.js';
import { runBulkAnalysis } from '../src/tracking/bulk.js';
import { tempHome } from './helpers/engine.js';

// A clock that moves only when the test lets the limiter's current nap end.
function manualClock() {
  const clock = { time: 0, naps: [] };
  clock.now = () => clock.time;
  clock.wait = (ms, signal) => new Promise((resolve, reject) => {
    const nap = { ms, resolve };
    clock.naps.push(nap);
    signal?.addEventListener('abort', () => {
      clock.naps = clock.naps.filter((n) => n !== nap);
      reject(signal.reason);
    }, { once: true });
  });
  clock.settle = async () => {
    for (let i = 0; i < 50; i += 1) await new Promise(setImmediate);
  };
  clock.advance = async () => {
    await clock.settle();
    const nap = clock.naps.shift();
    assert.ok(nap, 'the limiter is waiting');
    clock.time += nap.ms;
    nap.resolve();
    await clock.settle();
  };
  return clock;
}

test('interactive requests go before queued background ones, still within the limit', async () => {
  const clock = manualClock();
  const limiter = new RateLimiter({ perMinute: 2, windowMs: 1000, now: clock.now, wait: clock.wait });
  const granted = [];
  const request = (label, lane) => limiter.acquire(undefined, lane).then((ticket) => {
    granted.push([label, clock.time]);
    ticket.finish();
  });
  const background = ['b1', 'b2', 'b3', 'b4', 'b5'].map((label) => request(label, 'background'));
  await clock.settle();
  assert.deepEqual(limiter.queued, { interactive: 0, background: 3 });
  const interactive = [request('i1'), request('i2')];
  await clock.advance();
  await clock.advance();
  await clock.advance();
  await Promise.all([...background, ...interactive]);
  assert.deepEqual(granted, [['b1', 0], ['b2', 0], ['i1', 1000], ['i2', 1000], ['b3', 2000], ['b4', 2000], ['b5', 3000]]);
});

test('a sync\'s and a batch analysis\' store requests wait in the background lane, other calls\' in the interactive one', async (t) => {
  const home = tempHome(t);
  const clock = manualClock();
  const limiter = new RateLimiter({ perMinute: 1, windowMs: 60_000, now: clock.now, wait: clock.wait });
  (await limiter.acquire()).finish(); // the limit is reached: every request below waits
  const config = readConfig({ HOME: home, ASO_HOME: home, PATH: '/usr/bin:/bin' });
  const live = new LiveSource(config, { limiter, fetchImpl: async () => { throw new Error('no request gets through'); } });
  const ctx = createContext(config, { source: live });
  t.after(() => ctx.close());
  await ctx.write(({ watch }) => watch.addKeyword(100000001, 'US', 'step counter', new Date().toISOString()));

  const stop = new AbortController();
  const calls = [
    runSync(ctx, { signal: stop.signal }),
    runBulkAnalysis(ctx, { keywords: ['pedometer'], country: 'US', signal: stop.signal }),
    ctx.store.search('walking', 'US', { signal: stop.signal }),
  ];
  await clock.settle();
  assert.deepEqual(limiter.queued, { interactive: 1, background: 2 });
  stop.abort();
  await Promise.allSettled(calls);
});

test('a cancelled call\'s queued requests leave the queue at once with its reason', async () => {
  const clock = manualClock();
  const limiter = new RateLimiter({ perMinute: 1, windowMs: 60_000, now: clock.now, wait: clock.wait });
  (await limiter.acquire()).finish();
  const sync = new AbortController();
  const queued = [1, 2, 3].map(() => limiter.acquire(sync.signal, 'background'));
  const other = new AbortController();
  const interactive = limiter.acquire(other.signal);
  await clock.settle();
  assert.deepEqual(limiter.queued, { interactive: 1, background: 3 });

  const reason = new Error('cancelled by the user');
  sync.abort(reason);
  assert.deepEqual(limiter.queued, { interactive: 1, background: 0 }, 'gone without any time passing');
  for (const pending of queued) await assert.rejects(pending, (err) => err === reason);
  await assert.rejects(limiter.acquire(sync.signal), (err) => err === reason, 'an already cancelled call is refused');

  other.abort();
  await assert.rejects(interactive, { name: 'AbortError' });
  await clock.settle();
  assert.equal(clock.naps.length, 0, 'an empty queue leaves no timer behind');
});

// Each request holds its slot from its grant to one window after it finished:
// no moment may see more of those than the limit.
function busiestMoment(spans, windowMs) {
  const edges = spans.flatMap(([granted, finished]) => [[granted, 1], [finished + windowMs, -1]]);
  edges.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  let open = 0;
  let most = 0;
  for (const [, step] of edges) most = Math.max(most, (open += step));
  return most;
}

test('limiters sharing one ledger file keep one limit, and interactive requests of one go first', async (t) => {
  const file = path.join(tempHome(t), 'store-requests.db');
  const windowMs = 100;
  const engines = [0, 1, 2, 3].map(() => {
    const ledger = new SharedLedger(file);
    t.after(() => ledger.close());
    return new RateLimiter({ perMinute: 1, windowMs, ledger });
  });
  const spans = [];
  const log = [];
  const send = async (limiter, label, lane) => {
    const ticket = await limiter.acquire(undefined, lane);
    const granted = Date.now();
    log.push(label);
    await new Promise(setImmediate);
    spans.push([granted, Date.now()]);
    await ticket.finish();
  };
  // Three engines each send their requests one after another, as a sync does;
  // the fourth asks three times meanwhile, each time after a sync request.
  const syncs = [0, 1, 2].map(async (n) => {
    for (let i = 0; i < 7; i += 1) await send(engines[n], 'sync', 'background');
  });
  let overtaken = 0;
  for (let i = 0; i < 3; i += 1) {
    const seen = log.length;
    while (log.length === seen) await new Promise((resolve) => setTimeout(resolve, 2));
    const before = log.length;
    await send(engines[3], 'interactive', 'interactive');
    overtaken += log.lastIndexOf('interactive') - before;
  }
  await Promise.all(syncs);

  assert.equal(spans.length, 24);
  assert.equal(busiestMoment(spans, windowMs), 1, 'never more than the limit at once');
  assert.ok(overtaken <= 3, `three interactive requests waited behind ${overtaken} background ones in all`);
});
