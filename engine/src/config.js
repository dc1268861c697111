// What one engine process is told by its environment. The app builds that
// environment from scratch for every process, so nothing here is inherited.
import os from 'node:os';
import path from 'node:path';
import { ToolError } from './errors.js';

export const DEFAULT_MAX_RESPONSE_CHARS = 2_000_000;
const APP_ID_TEXT = /^[1-9][0-9]{0,18}$/;

export class ConfigError extends Error {}

export function dataDirectory(env) {
  if (env.ASO_HOME) return env.ASO_HOME;
  if (env.ORVANE_DATA_DIR) return env.ORVANE_DATA_DIR;
  const home = env.HOME || os.homedir();
  const base = env.XDG_DATA_HOME || path.join(home, '.local', 'share');
  return path.join(base, 'Orvane');
}

// The workspace id ends up in a file path, so only a plain positive decimal passes.
export function workspaceAppId(env) {
  const raw = env.ASO_WORKSPACE_APP_ID;
  if (raw === undefined || raw === '') return null;
  if (!APP_ID_TEXT.test(raw)) {
    throw new ConfigError(`ASO_WORKSPACE_APP_ID must be an App Store app id (a positive whole number), not "${String(raw).slice(0, 40)}".`);
  }
  return raw;
}

function positiveInt(text, fallback) {
  const n = Number.parseInt(text ?? '', 10);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

export function readConfig(env = process.env) {
  const home = dataDirectory(env);
  const workspace = workspaceAppId(env);
  return {
    env,
    home,
    workspaceAppId: workspace,
    databasePath: workspace ? path.join(home, 'apps', workspace, 'aso.db') : path.join(home, 'aso.db'),
    maxResponseChars: positiveInt(env.ASO_MAX_RESPONSE_CHARS, DEFAULT_MAX_RESPONSE_CHARS),
    approvalCapability: env.ASO_APPROVAL_CAPABILITY ?? '',
    silent: env.ASO_LOG === 'silent',
    background: env.ASO_BACKGROUND === '1',
    // A folder of recorded store answers: tests and offline runs use it instead of the network.
    fixturesDir: env.ASO_STORE_FIXTURES || '',
    // Only tests point these at a local server.
    storeBaseUrl: env.ASO_STORE_BASE_URL || 'https://itunes.apple.com',
    // The search field's suggestions come from a host of their own.
    storeHintsBaseUrl: env.ASO_STORE_HINTS_BASE_URL || env.ASO_STORE_BASE_URL || 'https://search.itunes.apple.com',
    // The apps' web pages (subtitle, in-app purchases, "You Might Also Like").
    storePageBaseUrl: env.ASO_STORE_PAGE_BASE_URL || env.ASO_STORE_BASE_URL || 'https://apps.apple.com',
    ascBaseUrl: env.ASO_ASC_BASE_URL || 'https://api.appstoreconnect.apple.com',
    superwallBaseUrl: env.ASO_SUPERWALL_BASE_URL || 'https://api.superwall.com',
    storeRatePerMinute: positiveInt(env.ASO_STORE_RATE_PER_MINUTE, 20),
    // Only tests and benchmarks shorten the window; every engine of one data folder shares the count.
    storeRateWindowMs: positiveInt(env.ASO_STORE_RATE_WINDOW_MS, 60_000),
    storeLimiterPath: path.join(home, 'store-requests.db'),
    storeTimeoutMs: positiveInt(env.ASO_STORE_TIMEOUT_MS, 15_000),
    storeBackoffMs: positiveInt(env.ASO_STORE_BACKOFF_MS, 5_000),
    // A listing write that gets no answer within this time has an unknown outcome.
    ascWriteTimeoutMs: positiveInt(env.ASO_ASC_WRITE_TIMEOUT_MS, 60_000),
    // The agent waits for a tick under its lock with no time-out of its own.
    tickBudgetMs: positiveInt(env.ASO_WORKFLOW_TICK_BUDGET_MS, 15 * 60_000),
    // How often a running server looks for due tasks and runs to go on with.
    workflowCheckMs: positiveInt(env.ASO_WORKFLOW_CHECK_MS, 30_000),
  };
}

// App ids arrive as decimal text from the app and as numbers from some screens;
// both become one canonical integer.
export function parseAppId(value, argName = 'app_id') {
  if (typeof value === 'number' && Number.isSafeInteger(value) && value > 0) return value;
  if (typeof value === 'string') {
    const text = value.trim();
    if (APP_ID_TEXT.test(text)) {
      const n = Number(text);
      if (Number.isSafeInteger(n)) return n;
    }
  }
  throw ToolError.validation(`"${argName}" must be an App Store app id (a positive whole number).`);
}

export function parseCountry(value, argName = 'country') {
  if (value === undefined || value === null || value === '') return 'US';
  if (typeof value === 'string' && /^[A-Za-z]{2}$/.test(value.trim())) return value.trim().toUpperCase();
  throw ToolError.validation(`"${argName}" must be a two-letter storefront code such as US.`);
}
