// The store's limit (about 20 requests a minute) is per address, so it belongs
// to the user, not to one engine: every engine keeps its own queue, in two lanes,
// over one ledger of recent request times that all of them share.
import { randomUUID } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import { openDatabase, retryWhileBusy } from '../db/database.js';

// Work given the context inBackground(ctx) returns queues its store requests
// behind every interactive one; anything else is interactive. The lane goes
// with the context's store, not with an async context: tracking one made every
// promise of the process dearer, for as long as it ran.
export const PRIORITIES = Object.freeze(['interactive', 'background']);
export function inBackground(ctx) {
  return Object.create(ctx, { store: { get: () => ctx.store.background(), enumerable: true } });
}

// A request holds its slot from the moment it is granted until one window after
// its answer came in: the store saw it somewhere in between. One still on the
// wire counts as answered now. A slot whose answer never came (the engine
// ended) is given up after STALE_MS.
const STALE_MS = 120_000;

function slotWait(requests, { now, limit, windowMs }) {
  if (requests.length < limit) return 0;
  const ends = requests.map(({ at, done }) => (done ? at : Math.max(at, now)) + windowMs).sort((a, b) => a - b);
  return ends[ends.length - limit] - now;
}

function expired({ at, done }, now, windowMs) {
  return (done && at <= now - windowMs) || at <= now - Math.max(STALE_MS, 2 * windowMs) || at > now + windowMs;
}

// The ledger of one process alone: the default where no shared file is named.
export class MemoryLedger {
  #stamps = new Map();
  #nextId = 1;
  #pausedUntil = 0;

  take({ now: clock, limit, windowMs }) {
    const now = clock();
    for (const [id, request] of this.#stamps) if (expired(request, now, windowMs)) this.#stamps.delete(id);
    const wait = Math.max(this.#pausedUntil - now, slotWait([...this.#stamps.values()], { now, limit, windowMs }));
    if (wait > 0) return { wait };
    const id = this.#nextId++;
    this.#stamps.set(id, { at: now, done: false });
    return { id };
  }

  settle(id, at) {
    const request = this.#stamps.get(id);
    if (request) this.#stamps.set(id, { at: Math.max(request.at, at), done: true });
  }

  pause(until) {
    this.#pausedUntil = Math.max(this.#pausedUntil, until);
  }

  announce() {}

  withdraw() {}
}

const LEDGER_SCHEMA = `
  CREATE TABLE IF NOT EXISTS store_requests (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, done INTEGER NOT NULL DEFAULT 0);
  CREATE TABLE IF NOT EXISTS store_pause (id INTEGER PRIMARY KEY CHECK (id = 1), until INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS store_waiting (owner TEXT PRIMARY KEY, expires INTEGER NOT NULL);
`;

// The ledger every engine of one data folder shares: a small SQLite file of its
// own, so the long write transactions of a sync never hold a request back.
// Each step is one IMMEDIATE transaction, tried again on a timer while busy.
export class SharedLedger {
  #opening = null;
  #fallback = null;

  constructor(file) {
    this.file = file;
  }

  #open() {
    this.#opening ??= openDatabase(this.file, { setup: (db) => db.transaction(() => db.exec(LEDGER_SCHEMA)).immediate() }).then(({ db }) => ({
      db,
      prune: db.prepare('DELETE FROM store_requests WHERE (done = 1 AND at <= @settled) OR at <= @stale OR at > @future'),
      requests: db.prepare('SELECT at, done FROM store_requests'),
      pausedUntil: db.prepare('SELECT until FROM store_pause WHERE id = 1').pluck(),
      othersWaiting: db.prepare('SELECT count(*) FROM store_waiting WHERE owner <> ? AND expires > ?').pluck(),
      insert: db.prepare('INSERT INTO store_requests (at) VALUES (?)'),
      settle: db.prepare('UPDATE store_requests SET at = max(at, ?), done = 1 WHERE id = ?'),
      pause: db.prepare('INSERT INTO store_pause (id, until) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET until = max(until, excluded.until)'),
      announce: db.prepare('INSERT INTO store_waiting (owner, expires) VALUES (?, ?) ON CONFLICT (owner) DO UPDATE SET expires = excluded.expires'),
      withdraw: db.prepare('DELETE FROM store_waiting WHERE owner = ? OR expires <= ?'),
    }));
    return this.#opening;
  }

  async #step(work) {
    if (this.#fallback) return null;
    let s;
    try {
      s = await this.#open();
    } catch {
      // A data folder we can't write to must not stop store requests: this
      // process then keeps to the limit on its own.
      this.#fallback = new MemoryLedger();
      return null;
    }
    return retryWhileBusy(() => s.db.transaction(() => work(s)).immediate());
  }

  async take(request) {
    const { now: clock, limit, windowMs, background, owner, pollMs } = request;
    const result = await this.#step((s) => {
      const now = clock();
      s.prune.run({ settled: now - windowMs, stale: now - Math.max(STALE_MS, 2 * windowMs), future: now + windowMs });
      let wait = Math.max((s.pausedUntil.get() ?? 0) - now, slotWait(s.requests.all(), { now, limit, windowMs }));
      // Another engine's interactive call is waiting: it takes the next slot.
      if (background && s.othersWaiting.get(owner, now) > 0) wait = Math.max(wait, pollMs);
      if (wait > 0) return { wait };
      return { id: Number(s.insert.run(now).lastInsertRowid) };
    });
    return result ?? this.#fallback.take(request);
  }

  async settle(id, at) {
    if ((await this.#step((s) => s.settle.run(at, id))) === null) this.#fallback?.settle(id, at);
  }

  async pause(until) {
    if ((await this.#step((s) => s.pause.run(until))) === null) this.#fallback?.pause(until);
  }

  async announce(owner, expires) {
    await this.#step((s) => s.announce.run(owner, expires));
  }

  async withdraw(owner, now) {
    await this.#step((s) => s.withdraw.run(owner, now));
  }

  async close() {
    const opening = this.#opening;
    this.#opening = null;
    if (opening) (await opening.catch(() => null))?.db.close();
  }
}

export class RateLimiter {
  #lanes = { interactive: [], background: [] };
  #pumping = false;
  #nap = null;
  #announced = false;

  constructor({ perMinute = 20, windowMs = 60_000, now = Date.now, wait = (ms, signal) => sleep(ms, undefined, { signal }), ledger = new MemoryLedger() } = {}) {
    this.perMinute = perMinute;
    this.windowMs = windowMs;
    this.now = now;
    this.wait = wait;
    this.ledger = ledger;
    this.owner = randomUUID();
    // How often a background request looks again while another engine's interactive one waits.
    this.pollMs = Math.max(5, Math.round(windowMs / 100));
  }

  // Resolves with a ticket when the caller may send one request: interactive
  // requests first, each lane in call order. Call ticket.finish() once the
  // answer (or failure) is in: the request then counts from that moment, so
  // time on the wire never lets the store see more than the limit.
  acquire(signal, priority = 'interactive') {
    if (signal?.aborted) return Promise.reject(signal.reason);
    const queue = this.#lanes[priority === 'background' ? 'background' : 'interactive'];
    return new Promise((resolve, reject) => {
      const entry = { resolve, reject, signal, queue };
      if (signal) {
        // A cancelled call leaves the queue at once.
        entry.onAbort = () => {
          if (this.#remove(entry)) reject(signal.reason);
          this.#interrupt();
        };
        signal.addEventListener('abort', entry.onAbort, { once: true });
      }
      queue.push(entry);
      if (queue === this.#lanes.interactive) this.#interrupt();
      this.#pump();
    });
  }

  // After a refusal everybody waits, in every engine, not just the refused request.
  backOff(ms) {
    return Promise.resolve(this.ledger.pause(this.now() + ms)).catch(() => {});
  }

  get queued() {
    return { interactive: this.#lanes.interactive.length, background: this.#lanes.background.length };
  }

  #head() {
    return this.#lanes.interactive[0] ?? this.#lanes.background[0] ?? null;
  }

  #remove(entry) {
    const at = entry.queue.indexOf(entry);
    if (at < 0) return false;
    entry.queue.splice(at, 1);
    entry.signal?.removeEventListener('abort', entry.onAbort);
    return true;
  }

  // Cuts the current nap short, so a new interactive request or an emptied queue is seen now.
  #interrupt() {
    this.#nap?.abort();
  }

  async #pump() {
    if (this.#pumping) return;
    this.#pumping = true;
    try {
      for (let entry = this.#head(); entry; entry = this.#head()) {
        const interactive = entry.queue === this.#lanes.interactive;
        let result;
        try {
          if (this.#lanes.interactive.length === 0) await this.#withdraw();
          result = await this.ledger.take({ now: this.now, limit: this.perMinute, windowMs: this.windowMs, background: !interactive, owner: this.owner, pollMs: this.pollMs });
        } catch (err) {
          if (this.#remove(entry)) entry.reject(err);
          continue;
        }
        if (result.id !== undefined) {
          // The slot goes to whoever is first now; a request cancelled meanwhile leaves it unused.
          const taker = this.#head();
          if (taker && this.#remove(taker)) taker.resolve(this.#ticket(result.id));
          continue;
        }
        if (interactive) {
          // Renewed on every look, so it lapses by itself if this engine ends.
          this.#announced = true;
          await Promise.resolve(this.ledger.announce(this.owner, this.now() + 2 * this.windowMs)).catch(() => {});
        }
        this.#nap = new AbortController();
        try {
          await this.wait(Math.max(1, result.wait), this.#nap.signal);
        } catch {
          // Interrupted: look at the queue again.
        } finally {
          this.#nap = null;
        }
      }
      await this.#withdraw();
    } finally {
      this.#pumping = false;
    }
    if (this.#head()) this.#pump();
  }

  async #withdraw() {
    if (!this.#announced) return;
    this.#announced = false;
    await Promise.resolve(this.ledger.withdraw(this.owner, this.now())).catch(() => {});
  }

  #ticket(id) {
    let finished = null;
    return {
      finish: () => {
        finished ??= Promise.resolve(this.ledger.settle(id, this.now())).catch(() => {});
        return finished;
      },
    };
  }
}

export class TtlCache {
  #entries = new Map();

  constructor({ maxEntries = 500, now = Date.now } = {}) {
    this.maxEntries = maxEntries;
    this.now = now;
  }

  get(key) {
    const entry = this.#entries.get(key);
    if (!entry) return undefined;
    if (entry.expires <= this.now()) {
      this.#entries.delete(key);
      return undefined;
    }
    return entry.value;
  }

  set(key, value, ttlMs) {
    this.#entries.delete(key);
    this.#entries.set(key, { value, expires: this.now() + ttlMs });
    while (this.#entries.size > this.maxEntries) this.#entries.delete(this.#entries.keys().next().value);
  }

  get size() {
    return this.#entries.size;
  }
}
