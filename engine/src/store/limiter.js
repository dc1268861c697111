// One queue for every store request of the process: the public endpoints allow
// about 20 requests a minute per address and refuse the rest.
import { setTimeout as sleep } from 'node:timers/promises';

export class RateLimiter {
  #stamps = [];
  #pausedUntil = 0;
  #tail = Promise.resolve();

  constructor({ perMinute = 20, windowMs = 60_000, now = Date.now, wait = (ms, signal) => sleep(ms, undefined, { signal }) } = {}) {
    this.perMinute = perMinute;
    this.windowMs = windowMs;
    this.now = now;
    this.wait = wait;
  }

  // Resolves when the caller may send one request; requests go out in call order.
  acquire(signal) {
    const turn = this.#tail.then(() => this.#waitForSlot(signal));
    this.#tail = turn.catch(() => {});
    return turn;
  }

  // After a refusal everybody waits, not just the request that was refused.
  backOff(ms) {
    this.#pausedUntil = Math.max(this.#pausedUntil, this.now() + ms);
  }

  async #waitForSlot(signal) {
    for (;;) {
      signal?.throwIfAborted();
      const now = this.now();
      while (this.#stamps.length > 0 && this.#stamps[0] <= now - this.windowMs) this.#stamps.shift();
      const full = this.#stamps.length >= this.perMinute ? this.#stamps[0] + this.windowMs - now : 0;
      const wait = Math.max(this.#pausedUntil - now, full);
      if (wait <= 0) {
        this.#stamps.push(now);
        return;
      }
      await this.wait(wait, signal);
    }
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
