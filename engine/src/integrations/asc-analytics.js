// App Store Connect's analytics reports: the ongoing report request of an app,
// the two standard daily reports that hold impressions, page views and
// downloads, their instances and the gzipped tab-separated files behind them.
import { createHash } from 'node:crypto';
import { gunzipSync } from 'node:zlib';
import { setTimeout as sleep } from 'node:timers/promises';
import { ToolError } from '../errors.js';
import { ascRequest, dataList, errorsOf, failureOf, getJson, requireConnect } from './asc.js';

const sleepFor = (ms, signal) => sleep(ms, undefined, { signal });

export const REPORTS = {
  engagement: { name: 'App Store Discovery and Engagement Standard', title: 'Discovery and engagement report' },
  downloads: { name: 'App Downloads Standard', title: 'Downloads report' },
};
// Pages followed per list at most: an app's daily instances of a year fit easily.
const MAX_PAGES = 20;
// One segment file is refused past this size once unpacked.
const MAX_FILE_BYTES = 200 * 1024 * 1024;

function options(extra = {}) {
  return { fetchImpl: globalThis.fetch, wait: sleepFor, now: Date.now, ...extra };
}

// Apple's next-page links are absolute; only their path and query are asked
// again, of the configured host, so the token never goes anywhere else.
function nextPath(body) {
  const next = body?.links?.next;
  if (typeof next !== 'string' || next === '') return null;
  try {
    const url = new URL(next);
    return url.pathname.startsWith('/v1/') ? `${url.pathname}${url.search}` : null;
  } catch {
    return null;
  }
}

async function listAll(config, firstPath, notFound, opts) {
  const items = [];
  let path = firstPath;
  for (let page = 0; path && page < MAX_PAGES; page += 1) {
    const body = await getJson(config, path, notFound, opts);
    items.push(...dataList(body));
    path = nextPath(body);
  }
  return items;
}

// The app's report requests that still produce reports.
export async function activeRequests(config, appId, extra) {
  requireConnect(config, appId);
  const opts = options(extra);
  const id = encodeURIComponent(String(appId));
  const requests = await listAll(config, `/v1/apps/${id}/analyticsReportRequests?limit=50`, `App ${appId} isn't in your App Store Connect account.`, opts);
  return requests
    .filter((item) => item.attributes?.stoppedDueToInactivity !== true)
    .map((item) => ({ id: item.id, accessType: typeof item.attributes?.accessType === 'string' ? item.attributes.accessType : 'ONGOING' }));
}

// Asks Apple to start the ongoing reports; only an Admin key may.
export async function createOngoingRequest(config, appId, extra) {
  requireConnect(config, appId);
  const opts = options(extra);
  const body = { data: { type: 'analyticsReportRequests', attributes: { accessType: 'ONGOING' }, relationships: { app: { data: { type: 'apps', id: String(appId) } } } } };
  const response = await ascRequest(config, '/v1/analyticsReportRequests', { ...opts, method: 'POST', body, timeoutMs: config.ascWriteTimeoutMs ?? config.storeTimeoutMs });
  if (response.status === 201 || response.status === 200) {
    const answer = await response.json().catch(() => null);
    return typeof answer?.data?.id === 'string' ? answer.data.id : null;
  }
  if (response.status === 409) {
    await response.body?.cancel().catch(() => {});
    return null;
  }
  if (response.status === 403) {
    const errors = await errorsOf(response);
    if (errors.some((e) => /agreement/i.test(`${e.code ?? ''} ${e.detail ?? ''}`))) {
      throw new ToolError('AGREEMENT_REQUIRED', 'App Store Connect is waiting for the Account Holder to accept new or renewed agreements. The Account Holder must sign in to App Store Connect, open Business and accept them; then try again.');
    }
    throw new ToolError('ACCESS_DENIED', "Only an Admin can enable analytics reports, and the saved App Store Connect key doesn't have the Admin role (403 forbidden).", { hint: 'Connect a key with the Admin role in Integrations → App Store Connect, then try again.' });
  }
  throw await failureOf(response, `App ${appId} isn't in your App Store Connect account.`, 'enable analytics reports');
}

// The two standard reports of a request, by our report kind.
export async function standardReports(config, requestId, extra) {
  const opts = options(extra);
  const reports = await listAll(config, `/v1/analyticsReportRequests/${encodeURIComponent(requestId)}/reports?limit=200`, 'App Store Connect no longer has this report request.', opts);
  const found = {};
  for (const [kind, { name }] of Object.entries(REPORTS)) {
    const report = reports.find((item) => item.attributes?.name === name);
    if (report) found[kind] = report.id;
  }
  return found;
}

// Daily instances of a report processed between `start` and `end`.
export async function dailyInstances(config, reportId, start, end, extra) {
  const opts = options(extra);
  const instances = await listAll(config, `/v1/analyticsReports/${encodeURIComponent(reportId)}/instances?filter[granularity]=DAILY&limit=200`, 'App Store Connect no longer has this report.', opts);
  return instances
    .map((item) => ({ id: item.id, processingDate: typeof item.attributes?.processingDate === 'string' ? item.attributes.processingDate.slice(0, 10) : '' }))
    .filter((item) => item.processingDate >= start && item.processingDate <= end);
}

// Segment addresses are signed links to a file store: they are asked without
// our token, and only over https (or from the configured host itself, which
// is how a local stand-in serves them).
function segmentUrl(config, text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol === 'https:') return url;
  try {
    if (url.origin === new URL(config.ascBaseUrl).origin) return url;
  } catch {
    return null;
  }
  return null;
}

// The unpacked text of every segment file of one instance.
export async function instanceFiles(config, instanceId, extra) {
  const opts = options(extra);
  const segments = await listAll(config, `/v1/analyticsReportInstances/${encodeURIComponent(instanceId)}/segments?limit=50`, 'App Store Connect no longer has this report instance.', opts);
  const texts = [];
  for (const segment of segments) {
    const url = segmentUrl(config, segment.attributes?.url);
    if (!url) throw new ToolError('SERVICE_UNAVAILABLE', 'App Store Connect gave a report file address Orvane will not open.');
    let response;
    try {
      response = await opts.fetchImpl(url, { signal: opts.signal ? AbortSignal.any([opts.signal, AbortSignal.timeout(config.storeTimeoutMs * 4)]) : AbortSignal.timeout(config.storeTimeoutMs * 4) });
    } catch (err) {
      if (opts.signal?.aborted) throw err;
      throw new ToolError('CONNECTION_FAILED', "Couldn't download a report file from App Store Connect (network connection failed).");
    }
    if (response.status !== 200) {
      await response.body?.cancel().catch(() => {});
      throw new ToolError('SERVICE_UNAVAILABLE', `App Store Connect's report file couldn't be downloaded (status ${response.status}).`);
    }
    const packed = Buffer.from(await response.arrayBuffer());
    const checksum = segment.attributes?.checksum;
    if (typeof checksum === 'string' && checksum !== '' && createHash('md5').update(packed).digest('hex') !== checksum.toLowerCase()) {
      throw new ToolError('SERVICE_UNAVAILABLE', "A report file from App Store Connect arrived damaged (its checksum doesn't match).");
    }
    let text;
    try {
      text = gunzipSync(packed, { maxOutputLength: MAX_FILE_BYTES }).toString('utf8');
    } catch {
      throw new ToolError('SERVICE_UNAVAILABLE', "A report file from App Store Connect couldn't be unpacked.");
    }
    texts.push(text);
  }
  return texts;
}

// MARK: reading the files

const SLASH_DATE = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;

function dayText(value) {
  const text = value.trim();
  if (/^\d{4}-\d{2}-\d{2}/.test(text)) return text.slice(0, 10);
  const m = SLASH_DATE.exec(text);
  return m ? `${m[3]}-${m[1].padStart(2, '0')}-${m[2].padStart(2, '0')}` : null;
}

function count(value) {
  const n = Number(String(value ?? '').trim().replace(/,/g, ''));
  return Number.isFinite(n) ? n : null;
}

// Rows of one report file for one app, summed by day, territory, source and
// device: { day, territory, source, device, first, second }, where first and
// second are impressions and page views (engagement) or first-time downloads
// and redownloads (downloads). Rows of other apps are skipped.
export function readReportFile(kind, text, appId) {
  const lines = text.split(/\r?\n/).filter((line) => line.trim() !== '');
  if (lines.length === 0) return [];
  const header = lines[0].split('\t').map((name) => name.trim().toLowerCase());
  const column = (name) => header.indexOf(name);
  const at = {
    date: column('date'),
    app: column('app apple identifier'),
    territory: column('territory'),
    source: column('source type'),
    device: column('device'),
    counts: column('counts'),
    event: column('event'),
    type: column('download type'),
  };
  const needed = kind === 'engagement' ? at.event : at.type;
  if (at.date < 0 || at.counts < 0 || needed < 0) {
    throw new ToolError('SERVICE_UNAVAILABLE', `A ${REPORTS[kind].title.toLowerCase()} from App Store Connect has columns Orvane doesn't know.`);
  }
  const sums = new Map();
  for (const line of lines.slice(1)) {
    const cells = line.split('\t');
    if (at.app >= 0 && String(cells[at.app] ?? '').trim() !== String(appId)) continue;
    const day = dayText(cells[at.date] ?? '');
    const n = count(cells[at.counts]);
    if (!day || n === null) continue;
    let slot;
    const what = String(cells[needed] ?? '').trim().toLowerCase();
    if (kind === 'engagement') slot = what === 'impression' ? 'first' : what === 'page view' ? 'second' : null;
    else slot = what === 'first-time download' ? 'first' : what === 'redownload' ? 'second' : null;
    if (!slot) continue;
    const cell = (index, fallback) => (index >= 0 ? String(cells[index] ?? '').trim() || fallback : fallback);
    const row = { day, territory: cell(at.territory, 'Unknown'), source: cell(at.source, 'Unavailable'), device: cell(at.device, 'Unknown') };
    const key = `${row.day}\t${row.territory}\t${row.source}\t${row.device}`;
    const entry = sums.get(key) ?? { ...row, first: 0, second: 0 };
    entry[slot] += n;
    sums.set(key, entry);
  }
  return [...sums.values()];
}
