// Everything a tool handler reaches: configuration, the database of this
// process's scope (opened on first use), the store and the running batches.
import path from 'node:path';
import { openDatabase, retryWhileBusy } from './db/database.js';
import { WatchListStore } from './db/watchlist.js';
import { RankStore } from './db/ranks.js';
import { AppStore } from './db/apps.js';
import { SyncEventStore } from './db/events.js';
import { NotificationStore } from './db/notifications.js';
import { ListingStore, ProductPageReportStore, ListingObservationStore } from './db/listings.js';
import { HintStore } from './db/hints.js';
import { EstimateStore } from './db/estimates.js';
import { RivalStore, ProfileStore, SettingsStore } from './db/rivals.js';
import { ChangeStore } from './db/changes.js';
import { BatchStore } from './db/batches.js';
import { ClaimStore } from './db/claims.js';
import { WorkflowStore } from './db/workflows.js';
import { ConversionStore } from './db/conversion.js';
import { LocalizationStore } from './db/localizations.js';
import { followChange } from './workflows/runner.js';
import { trackedCountry } from './workflows/schedule.js';
import { createSource, Store } from './store/source.js';
import { BatchRegistry } from './protocol/batches.js';
import { TtlCache } from './store/limiter.js';
import { ToolError, setDataFolder } from './errors.js';

// `onResumed` hears of a run that can go on because its change was applied or undone.
function tableStores(db, onResumed) {
  const stores = {
    watch: new WatchListStore(db),
    ranks: new RankStore(db),
    apps: new AppStore(db),
    events: new SyncEventStore(db),
    notifications: new NotificationStore(db),
    listings: new ListingStore(db),
    pageReports: new ProductPageReportStore(db),
    observations: new ListingObservationStore(db),
    hints: new HintStore(db),
    estimates: new EstimateStore(db),
    rivals: new RivalStore(db),
    profiles: new ProfileStore(db),
    settings: new SettingsStore(db),
    changes: new ChangeStore(db),
    changeBatches: new BatchStore(db),
    claims: new ClaimStore(db),
    workflows: new WorkflowStore(db),
    conversion: new ConversionStore(db),
    localizations: new LocalizationStore(db),
  };
  stores.changes.onMove = (change, now) => {
    // A localisation proposal that can no longer be applied gives its draft back for editing.
    if (change.status === 'discarded' || change.status === 'expired') stores.localizations.releaseChange(change.id, now);
    const run = stores.workflows.runForChange(change.id);
    if (!run) return;
    const effect = followChange(run, change, now);
    if (!effect) return;
    stores.workflows.forceRun(run, now);
    if (effect === 'resumed') onResumed(run.id);
  };
  return stores;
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

// One database file, opened on first use and shared by every call of this process.
// `onOpened(stores)`, when given, runs in a write transaction before any call
// sees the stores.
function databaseHandle(file, onResumed = () => {}, onOpened = null) {
  let database = null;
  let stores = null;
  // One transaction wrapper for every step: making one per call cost as much
  // as a short step's own statements.
  let transaction = null;
  let opening = null;
  let generation = 0;

  // One opening shared by every call that arrives meanwhile; a failed one is
  // tried again by the next call.
  function open() {
    if (stores) return Promise.resolve(stores);
    if (!opening) {
      const mine = generation;
      const attempt = openDatabase(file).then(async ({ db }) => {
        const shuttingDown = () => {
          db.close();
          return new Error('The engine is shutting down.');
        };
        if (mine !== generation) throw shuttingDown();
        const opened = tableStores(db, onResumed);
        const wrap = db.transaction((work, tables) => work(tables));
        if (onOpened) {
          try {
            await retryWhileBusy(() => wrap.immediate(onOpened, opened));
          } catch (err) {
            db.close();
            throw err;
          }
          if (mine !== generation) throw shuttingDown();
        }
        database = db;
        stores = opened;
        transaction = wrap;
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
    const run = transaction[kind];
    return retryWhileBusy(() => run(work, tables), { signal });
  }

  return {
    inTransaction,
    close() {
      generation += 1;
      database?.close();
      database = null;
      stores = null;
      transaction = null;
    },
  };
}

export function createContext(config, { source } = {}) {
  let store = null;
  setDataFolder(path.dirname(config.databasePath));
  // The server's runner, when there is one, takes up runs that can go on.
  // An app's built-in tasks exist from the moment its database opens, for every
  // tool that names one, not only once the tasks were listed.
  const seedTasks = config.workspaceAppId
    ? (tables) => tables.workflows.seed(config.workspaceAppId, trackedCountry(tables.watch.keywords(), config.workspaceAppId), ctx.now().toISOString())
    : null;
  const own = databaseHandle(config.databasePath, () => setImmediate(() => ctx.workflowRunner?.kick()), seedTasks);
  // Settings that hold for every app (the competitor alert threshold) live in
  // the data folder's root database, which the app's own engine and every
  // per-app engine share.
  const rootPath = path.join(config.home, 'aso.db');
  const root = rootPath === config.databasePath ? own : databaseHandle(rootPath);

  const ctx = {
    config,
    batches: new BatchRegistry(),
    workflowRunner: null,
    // Ids of staged changes this process is writing to App Store Connect now.
    writing: new Set(),
    now: () => new Date(),
    // Keyword analyses by storefront, keyword and depth (tracking/analysis.js).
    analyses: new TtlCache({ maxEntries: 2000, now: () => ctx.now().getTime() }),
    log(message) {
      if (!config.silent) process.stderr.write(`orvane-engine: ${message}\n`);
    },
    read(work, { signal } = {}) {
      return own.inTransaction('deferred', work, signal);
    },
    write(work, { signal } = {}) {
      return own.inTransaction('immediate', work, signal);
    },
    readShared(work, { signal } = {}) {
      return root.inTransaction('deferred', work, signal);
    },
    writeShared(work, { signal } = {}) {
      return root.inTransaction('immediate', work, signal);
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
      own.close();
      if (root !== own) root.close();
    },
  };
  return ctx;
}
