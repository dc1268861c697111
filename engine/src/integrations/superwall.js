// Superwall's query API: SQL over the organisation's aggregated SDK events,
// answered as JSON rows. Every value placed in a query is rebuilt here from a
// checked integer, date or fixed name, so no caller's text reaches the SQL.
import { ToolError } from '../errors.js';
import { isConfigured } from './credentials.js';

const DIGITS = /^[0-9]{1,19}$/;
const QUERY_OPTIONS = 'default_format=JSON&max_execution_time=30&max_result_rows=10000&max_result_bytes=5000000&result_overflow_mode=throw';

// Breakdown dimensions offered to the screen, and the event column each reads.
export const DIMENSION_COLUMNS = { paywall: 'paywallIdentifier', placement: 'placementName' };

export function mappingRequired(appId) {
  return new ToolError('MAPPING_REQUIRED', `No Superwall application is mapped to app ${appId}.`, {
    hint: 'Map the selected app in Integrations → Superwall.',
  });
}

// The organisation and application this app's figures are read from, or the
// mapping error when the saved connection names another app or none.
export function superwallMapping(config, appId) {
  const env = config.env;
  if (!isConfigured(env, 'superwall')) {
    throw new ToolError('AUTHENTICATION_REQUIRED', "Superwall isn't connected, so Orvane can't read paywall analytics.", { hint: 'Add your Superwall key in Integrations → Superwall.' });
  }
  const organization = env.ASO_SUPERWALL_ORGANIZATION_ID.trim();
  const mappedApp = String(env.ASO_SUPERWALL_APP_ID ?? '').trim();
  const application = String(env.ASO_SUPERWALL_APPLICATION_ID ?? '').trim();
  if (!DIGITS.test(organization) || !DIGITS.test(application) || mappedApp !== String(appId)) throw mappingRequired(appId);
  return { organization, application };
}

function dayLiteral(day) {
  // Rebuilt from the parsed date: only digits and dashes can come out.
  const text = new Date(`${day}T00:00:00Z`).toISOString().slice(0, 10);
  return `toDateTime('${text} 00:00:00', 'UTC')`;
}

// One query of paywall users and SDK-converted users over [from, toExclusive),
// grouped by `group` ("day", a DIMENSION_COLUMNS key, or none).
export function paywallQuery({ application, sandbox, from, toExclusive, group = null, limit = null }) {
  const app = BigInt(application).toString();
  const select = [
    "uniqIfMergeIf(vendorIds, name = 'paywall_open') AS paywall_users",
    "uniqIfMergeIf(vendorIds, name = 'transaction_complete') AS converted_users",
  ];
  let tail = '';
  if (group === 'day') {
    select.unshift("toDate(ts, 'UTC') AS day");
    tail = ' GROUP BY day ORDER BY day';
  } else if (group) {
    const column = DIMENSION_COLUMNS[group];
    if (!column) throw new Error(`unknown dimension ${group}`);
    select.unshift(`toString(${column}) AS key`);
    tail = ` GROUP BY key ORDER BY paywall_users DESC, key${Number.isSafeInteger(limit) ? ` LIMIT ${limit}` : ''}`;
  }
  return `SELECT ${select.join(', ')} FROM open_revenue.sdk_events_agg WHERE applicationId = ${app} AND isSandbox = ${sandbox ? 1 : 0}`
    + ` AND tsType = 'event_time' AND ts >= ${dayLiteral(from)} AND ts < ${dayLiteral(toExclusive)}${tail} FORMAT JSON`;
}

// The rows of one query; failures become ToolErrors the user can act on.
export async function runQuery(config, organization, appId, sql, { signal, fetchImpl = globalThis.fetch } = {}) {
  const base = config.superwallBaseUrl.replace(/\/+$/, '');
  const url = `${base}/v2/organizations/${encodeURIComponent(organization)}/query?${QUERY_OPTIONS}`;
  const timeout = AbortSignal.timeout(config.storeTimeoutMs * 2);
  let response;
  try {
    response = await fetchImpl(url, {
      method: 'POST',
      headers: { authorization: `Bearer ${config.env.ASO_SUPERWALL_API_KEY.trim()}`, 'content-type': 'text/plain' },
      body: sql,
      signal: signal ? AbortSignal.any([signal, timeout]) : timeout,
    });
  } catch (err) {
    if (signal?.aborted) throw err;
    if (timeout.aborted) throw new ToolError('REQUEST_TIMEOUT', 'Superwall timed out: it took too long to answer. Try again.');
    throw new ToolError('CONNECTION_FAILED', "Couldn't reach Superwall (network connection failed). Check that this computer is online and try again.");
  }
  if (response.status !== 200) {
    await response.body?.cancel().catch(() => {});
    if (response.status === 401) throw new ToolError('AUTHENTICATION_REQUIRED', "Superwall didn't accept the saved API key (401 unauthorized).", { hint: 'Check the Superwall key in Integrations → Superwall.' });
    if (response.status === 403) throw new ToolError('ACCESS_DENIED', "The Superwall key isn't allowed to read analytics (403 forbidden). Use an organization key with data:read access to all projects.");
    if (response.status === 404) throw mappingRequired(appId);
    if (response.status === 429) throw new ToolError('RATE_LIMITED', 'Superwall is limiting requests right now (rate limit). Wait a minute and try again.');
    throw new ToolError('SERVICE_UNAVAILABLE', `Superwall couldn't answer (status ${response.status}). Try again later.`);
  }
  let body;
  try {
    body = await response.json();
  } catch (err) {
    if (signal?.aborted) throw err;
    throw new ToolError('SERVICE_UNAVAILABLE', "Superwall sent an answer Orvane couldn't read. Try again later.");
  }
  if (!body || typeof body !== 'object' || body.exception !== undefined || !Array.isArray(body.data)) {
    throw new ToolError('SERVICE_UNAVAILABLE', "Superwall couldn't run the analytics query. Try again later.", { detail: typeof body?.exception === 'string' ? body.exception.slice(0, 300) : undefined });
  }
  return body.data.filter((row) => row && typeof row === 'object');
}

// Large integers arrive quoted; a figure that reads as no number stays missing.
export function queryNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && /^-?\d+(\.\d+)?$/.test(value.trim())) return Number(value.trim());
  return null;
}
