// One writer per listing field at a time, in this engine and between engines:
// an operation claims the fields it may write (app, locale, field) in the data
// folder's root database before it reads what App Store Connect holds, and
// lets go once its last write has ended. A second operation waits, then reads
// what the first one left and decides on that.
import { randomBytes } from 'node:crypto';
import { ToolError } from '../errors.js';

// A claim counts while its process runs and its lease lasts; the holder renews
// the lease while it works, so a process that hangs or dies frees its fields.
export const LEASE_MS = 30_000;
const RENEW_MS = 5_000;
// Longer than any one operation takes: its writes and reads all time out sooner.
const LONGEST_WAIT_MS = 5 * 60_000;
const FIRST_PAUSE_MS = 10;
const LONGEST_PAUSE_MS = 200;

function processRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM';
  }
}

export function claimLive(row, now = Date.now()) {
  return row.expires_at > now && processRunning(row.pid);
}

// Waiting operations of this process, woken when one of its claims ends; those
// of other engines find out on their next look.
const sleepers = new WeakMap();

function wake(ctx) {
  for (const wakeUp of [...(sleepers.get(ctx) ?? [])]) wakeUp();
}

function pause(ctx, ms, signal) {
  return new Promise((resolve, reject) => {
    let set = sleepers.get(ctx);
    if (!set) sleepers.set(ctx, (set = new Set()));
    const finish = (fn) => {
      clearTimeout(timer);
      set.delete(wakeUp);
      signal?.removeEventListener('abort', onAbort);
      fn();
    };
    const wakeUp = () => finish(resolve);
    const onAbort = () => finish(() => reject(signal.reason));
    const timer = setTimeout(wakeUp, ms);
    set.add(wakeUp);
    signal?.addEventListener('abort', onAbort, { once: true });
    if (signal?.aborted) onAbort();
  });
}

// Claims `fields` of the app's locale for the change, waiting while another
// operation holds one of them (the call's `signal` ends the wait). Returns the
// claim, whose release() must follow once the operation's writes have ended.
export async function claimFields(ctx, { appId, locale, fields, changeId, what, signal }) {
  const holder = randomBytes(8).toString('hex');
  const keys = [...new Set(fields)];
  const deadline = Date.now() + LONGEST_WAIT_MS;
  for (let wait = FIRST_PAUSE_MS; ; wait = Math.min(LONGEST_PAUSE_MS, wait * 2)) {
    const now = Date.now();
    const busy = await ctx.writeShared(({ claims }) => claims.take({
      appId, locale, fields: keys, changeId, holder, pid: process.pid, expiresAt: now + LEASE_MS, isLive: (row) => claimLive(row, now),
    }), { signal });
    if (!busy) break;
    if (Date.now() >= deadline) {
      throw new ToolError('STATE_CONFLICT', `Another change to ${what} is still being written to App Store Connect. Try again when it has finished.`);
    }
    await pause(ctx, wait, signal);
  }
  const renew = setInterval(() => {
    ctx.writeShared(({ claims }) => claims.renew(holder, Date.now() + LEASE_MS))
      .catch((err) => ctx.log(`could not renew the claim of change ${changeId}: ${err?.message ?? err}`));
  }, RENEW_MS);
  renew.unref();
  let released = false;
  return {
    async release() {
      if (released) return;
      released = true;
      clearInterval(renew);
      try {
        await ctx.writeShared(({ claims }) => claims.drop(holder));
      } catch (err) {
        // Its lease runs out on its own.
        ctx.log(`could not release the claim of change ${changeId}: ${err?.message ?? err}`);
      }
      wake(ctx);
    },
  };
}

// Whether an operation of any engine is writing this change now.
export async function writeInFlight(ctx, changeId, { signal } = {}) {
  const rows = await ctx.readShared(({ claims }) => claims.forChange(changeId), { signal });
  const now = Date.now();
  return rows.some((row) => claimLive(row, now));
}
