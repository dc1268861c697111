// Everything a tool handler reaches: configuration, the database of this
// process's scope (opened on first use), the store and the running batches.
import { openDatabase, retryWhileBusy } from './db/database.js';
import { WatchListStore } from './db/watchlist.js';
import { RankStore } from './db/ranks.js';
import { AppStore } from './db/apps.js';
import { SyncEventStore } from './db/events.js';
import { NotificationStore } from './db/notifications.js';
import { ListingStore } from './db/listings.js';
import { HintStore } from './db/hints.js';
import { createSource, Store } from './store/source.js';
import { BatchRegistry } from './protocol/batches.js';
import { TtlCache } from './store/limiter.js';
import { ToolError } from './errors.js';

function tableStores(db) {
  return {
    watch: new WatchListStore(db),
    ranks: new RankStore(db),
    apps: new AppStore(db),
    events: new SyncEventStore(db),
    notifications: new NotificationStore(db),
    listings: new ListingStore(db),
    hints: new HintStore(db),
  };
}

// Waits for `promise` unless the caller gives up first; the work itself goes on.
function unlessAborted(promise, signal) {
  if (!signal) return promise;
  signal.throwIfAborted();
  return new Promise((resolve, reject) => {
    const onAbort = () => reject(signal.reason);
    signal.addEventListener('abort', onAbort, { once: true });
    promise.then(
      (value) => { signal.removeEventListener('abort', onAbort); resolve(value); },
      (err) => { signal.removeEventListener('abort', onAbort); reject(err); },
    );
  });
}

export function createContext(config, { source } = {}) {
  let database = null;
  let stores = null;
  let opening = null;
  let generation = 0;
  let store = null;

  // One opening shared by every call that arrives meanwhile; a failed one is
  // tried again by the next call.
  function open() {
    if (stores) return Promise.resolve(stores);
    if (!opening) {
      const mine = generation;
      const attempt = openDatabase(config.databasePath).then(({ db }) => {
        if (mine !== generation) {
          db.close();
          throw new Error('The engine is shutting down.');
        }
        database = db;
        stores = tableStores(db);
        return stores;
      });
      opening = attempt;
      attempt.catch(() => {}).then(() => {
        if (opening === attempt) opening = null;
      });
    }
    return opening;
  }

  // `work(stores)` runs synchronously inside one transaction, tried again while
  // another process holds the database.
  async function inTransaction(kind, work, signal) {
    const tables = await unlessAborted(open(), signal);
    return retryWhileBusy(() => database.transaction(() => work(tables))[kind](), { signal });
  }

  const ctx = {
    config,
    batches: new BatchRegistry(),
    now: () => new Date(),
    // Keyword analyses by storefront, keyword and depth (tracking/analysis.js).
    analyses: new TtlCache({ maxEntries: 2000, now: () => ctx.now().getTime() }),
    log(message) {
      if (!config.silent) process.stderr.write(`orvane-engine: ${message}\n`);
    },
    read(work, { signal } = {}) {
      return inTransaction('deferred', work, signal);
    },
    write(work, { signal } = {}) {
      return inTransaction('immediate', work, signal);
    },
    get store() {
      if (!store) {
        try {
          store = new Store(source ?? createSource(config), () => ctx.now().getTime());
        } catch (err) {
          throw new ToolError('SERVICE_UNAVAILABLE', `Store data isn't available: ${err.message}.`);
        }
      }
      return store;
    },
    afterCall() {
      try {
        store?.persist();
      } catch (err) {
        ctx.log(`could not save fixture check counts: ${err.message}`);
      }
    },
    close() {
      ctx.afterCall();
      generation += 1;
      database?.close();
      database = null;
      stores = null;
    },
  };
  return ctx;
}
