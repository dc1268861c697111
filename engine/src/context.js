// Everything a tool handler reaches: configuration, the database of this
// process's scope (opened on first use), the store and the running batches.
import { openDatabase } from './db/database.js';
import { WatchListStore } from './db/watchlist.js';
import { RankStore } from './db/ranks.js';
import { AppStore } from './db/apps.js';
import { SyncEventStore } from './db/events.js';
import { NotificationStore } from './db/notifications.js';
import { createSource, Store } from './store/source.js';
import { BatchRegistry } from './protocol/batches.js';
import { ToolError } from './errors.js';

export function createContext(config, { source } = {}) {
  let database = null;
  let stores = null;
  let store = null;

  const ctx = {
    config,
    batches: new BatchRegistry(),
    now: () => new Date(),
    log(message) {
      if (!config.silent) process.stderr.write(`orvane-engine: ${message}\n`);
    },
    db() {
      if (!database) database = openDatabase(config.databasePath).db;
      return database;
    },
    stores() {
      if (!stores) {
        const db = ctx.db();
        stores = {
          watch: new WatchListStore(db),
          ranks: new RankStore(db),
          apps: new AppStore(db),
          events: new SyncEventStore(db),
          notifications: new NotificationStore(db),
        };
      }
      return stores;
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
      database?.close();
      database = null;
      stores = null;
    },
  };
  return ctx;
}
