// The command-line script: short runs for migrations, workflow ticks and the
// background sync. Output is kept to what the callers read.
import path from 'node:path';
import { readConfig } from './config.js';
import { openDatabase } from './db/database.js';
import { isDiskFull, setDataFolder } from './errors.js';
import { createContext } from './context.js';
import { runSync } from './tracking/sync.js';
import { WorkflowRunner } from './workflows/runner.js';
import { createDueRuns, workspaceCountry } from './workflows/schedule.js';

const USAGE = 'usage: cli.mjs migrate | workflows tick | sync';

function say(config, line) {
  if (!config.silent) process.stdout.write(`${line}\n`);
}

function fail(stdout, message, code = 1) {
  stdout.write(`${JSON.stringify({ error: message })}\n`);
  return code;
}

// A full disk is said in the words the app reads as one ("disk full"), whatever
// SQLite called it: with no inodes left it says "unable to open database file".
function reason(err) {
  const message = err?.message ?? String(err);
  return isDiskFull(err) ? `disk full (${message})` : message;
}

function describeError(err) {
  const code = typeof err?.code === 'string' ? err.code : '';
  if (isDiskFull(err)) return `could not migrate: ${reason(err)}`;
  if (/^SQLITE_BUSY|^SQLITE_LOCKED/.test(code)) return `could not migrate: the database is locked by another process (${err.message})`;
  if (/^SQLITE_CORRUPT|^SQLITE_NOTADB/.test(code)) return `could not migrate: ${err.message} (database disk image is malformed or file is not a database)`;
  return `could not migrate: ${err?.message ?? err}`;
}

async function migrate(config, stdout) {
  try {
    const { db, migration } = await openDatabase(config.databasePath);
    db.close();
    if (config.workspaceAppId) await seedWorkflows(config);
    say(config, `migrated ${config.workspaceAppId ? `app ${config.workspaceAppId}` : 'shared data'}: schema ${migration.from} -> ${migration.to}`);
    return 0;
  } catch (err) {
    return fail(stdout, describeError(err));
  }
}

async function seedWorkflows(config, ctx = null) {
  const own = ctx ?? createContext(config);
  try {
    const country = await workspaceCountry(own);
    await own.write(({ workflows }) => workflows.seed(config.workspaceAppId, country, own.now().toISOString()));
  } finally {
    if (!ctx) own.close();
  }
}

// One pass of the scheduled tasks: due schedules and events get their runs,
// then every run that can go on is advanced, within the time budget. A failed
// run is recorded in the run; only a failure of the tick itself exits non-zero.
async function tick(config, stdout) {
  const ctx = createContext(config);
  const deadline = Date.now() + config.tickBudgetMs;
  try {
    if (config.workspaceAppId) await seedWorkflows(config, ctx);
    const due = await ctx.write((tables) => createDueRuns(tables, { now: ctx.now(), config }));
    const counts = await new WorkflowRunner(ctx).advanceDue({ deadline });
    const late = Date.now() >= deadline ? ', out of time (the rest goes on next time)' : '';
    stdout.write(`workflows tick: ${due} due, ${counts.advanced} run, ${counts.succeeded} succeeded, ${counts.failed} failed, ${counts.waiting} waiting${late}\n`);
    return 0;
  } catch (err) {
    return fail(stdout, `workflows tick failed: ${reason(err)}`);
  } finally {
    ctx.close();
  }
}

async function sync(config, stdout) {
  const ctx = createContext(config);
  try {
    const ownAppIds = config.workspaceAppId ? [Number(config.workspaceAppId)] : null;
    const result = await runSync(ctx, { ownAppIds, country: null });
    const failures = result.apps.not_found.length + result.keywords.failed.length + result.charts.failed.length;
    stdout.write(`sync: ${result.keywords.checked} keywords and ${result.apps.checked} apps checked, ${failures} failed, ${result.events.length} changes\n`);
    const attempted = result.keywords.checked + result.apps.checked + failures;
    // Nothing could be checked at all: let the agent try again on its next run.
    if (attempted > 0 && result.keywords.checked + result.apps.checked === 0) {
      const reason = result.keywords.failed[0]?.error ?? result.apps.not_found[0]?.error ?? 'nothing could be checked';
      stdout.write(`sync failed: ${reason}\n`);
      return 1;
    }
    return 0;
  } catch (err) {
    return fail(stdout, `sync failed: ${reason(err)}`);
  } finally {
    ctx.close();
  }
}

export async function runCli(argv = process.argv.slice(2), { env = process.env, stdout = process.stdout } = {}) {
  let config;
  try {
    config = readConfig(env);
  } catch (err) {
    return fail(stdout, err.message, 2);
  }
  // A failure to write is checked against this folder's disk.
  setDataFolder(path.dirname(config.databasePath));
  const [command, sub, ...rest] = argv;
  if (command === 'migrate' && sub === undefined) return migrate(config, stdout);
  if ((command === 'workflows' || command === 'workflow') && sub === 'tick' && rest.length === 0) return tick(config, stdout);
  if (command === 'sync' && sub === undefined) return sync(config, stdout);
  process.stderr.write(`${USAGE}\n`);
  return 2;
}

export async function main() {
  console.log = console.error;
  const code = await runCli();
  process.exitCode = code;
}
