// Just enough of the App Store Connect API for the engine's reads: whether an
// app belongs to the connected account, and the app's listing texts. Every
// request carries a fresh ES256 token.
import { createPrivateKey, sign } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import { ToolError } from '../errors.js';
import { isConfigured } from './credentials.js';

// The detail of an AUTHENTICATION_REQUIRED whose key is saved but can't be used (unreadable, or
// refused by App Store Connect), as against no key at all: the app shows the one as a failure to
// read and the other as "not connected".
export const CREDENTIALS_REFUSED = 'credentials_refused';

function base64url(input) {
  return Buffer.from(input).toString('base64url');
}

// The key arrives as PEM text, PEM with escaped line feeds, or base64 of either.
export function readPrivateKey(raw) {
  let text = raw.trim().replace(/\\n/g, '\n');
  if (!text.includes('-----BEGIN')) {
    const decoded = Buffer.from(text, 'base64').toString('utf8');
    text = decoded.includes('-----BEGIN')
      ? decoded
      : `-----BEGIN PRIVATE KEY-----\n${text.replace(/\s+/g, '').match(/.{1,64}/g)?.join('\n') ?? ''}\n-----END PRIVATE KEY-----\n`;
  }
  try {
    return createPrivateKey(text);
  } catch {
    throw new ToolError('AUTHENTICATION_REQUIRED', "The saved App Store Connect private key can't be read. Check the key in Integrations.", { detail: CREDENTIALS_REFUSED });
  }
}

// App Store Connect refuses tokens that live longer than 20 minutes. Issuing
// them a minute back lets a server clock that runs a little behind ours take them.
const TOKEN_LIFETIME_S = 1200;
const CLOCK_MARGIN_S = 60;
const SERVER_ATTEMPTS = 3;

export function signToken({ issuerId, keyId, privateKey }, nowSeconds = Math.floor(Date.now() / 1000)) {
  const iat = nowSeconds - CLOCK_MARGIN_S;
  const header = base64url(JSON.stringify({ alg: 'ES256', kid: keyId, typ: 'JWT' }));
  const payload = base64url(JSON.stringify({ iss: issuerId, iat, exp: iat + TOKEN_LIFETIME_S, aud: 'appstoreconnect-v1' }));
  const signature = sign('sha256', Buffer.from(`${header}.${payload}`), { key: privateKey, dsaEncoding: 'ieee-p1363' });
  return `${header}.${payload}.${base64url(signature)}`;
}

const sleepFor = (ms, signal) => sleep(ms, undefined, { signal });

// Error answers look like {"errors": [{"status", "code", "title", "detail"}]}.
export async function errorsOf(response) {
  const body = await response.json().catch(() => null);
  return Array.isArray(body?.errors) ? body.errors.filter((e) => e && typeof e === 'object') : [];
}

// Only the Account Holder can accept the agreements App Store Connect waits for;
// older answers said "Access Unavailable" for the same thing.
function needsAgreement(error) {
  return String(error.code ?? '').startsWith('FORBIDDEN.REQUIRED_AGREEMENTS')
    || String(error.title ?? '').trim().toLowerCase() === 'access unavailable'
    || /\bagreement/i.test(String(error.detail ?? ''));
}

function agreementRequired(errors) {
  return new ToolError('AGREEMENT_REQUIRED',
    'App Store Connect is waiting for the Account Holder to accept new or renewed agreements. The Account Holder must sign in to App Store Connect, open Business and accept them; then try again.',
    { hint: 'Only the Account Holder of the developer account can accept agreements.', detail: errors.map((e) => e.code).filter(Boolean).join(', ').slice(0, 200) || undefined });
}

// One request with a fresh token. A 401 is asked once more with a new token,
// since App Store Connect now and then refuses a good one; server errors of
// reads back off and ask again. A write that got a server error may have been
// saved all the same, so it is never sent again blindly: its caller reads back.
export async function ascRequest(config, pathAndQuery, { signal, fetchImpl, wait, now, method = 'GET', body, timeoutMs = config.storeTimeoutMs }) {
  const env = config.env;
  const credentials = {
    issuerId: env.ASO_ASC_ISSUER_ID.trim(),
    keyId: env.ASO_ASC_KEY_ID.trim(),
    privateKey: readPrivateKey(env.ASO_ASC_PRIVATE_KEY),
  };
  const url = `${config.ascBaseUrl.replace(/\/+$/, '')}${pathAndQuery}`;
  let renewed = false;
  for (let serverErrors = 0; ;) {
    const token = signToken(credentials, Math.floor(now() / 1000));
    const response = await fetchOnce(fetchImpl, url, token, { method, body, timeoutMs }, signal);
    const again = (response.status === 401 && !renewed) || (method === 'GET' && response.status >= 500 && serverErrors + 1 < SERVER_ATTEMPTS);
    if (!again) return response;
    await response.body?.cancel().catch(() => {});
    if (response.status === 401) {
      renewed = true;
    } else {
      serverErrors += 1;
      await wait(config.storeBackoffMs * serverErrors, signal);
    }
  }
}

function ascGet(config, pathAndQuery, options) {
  return ascRequest(config, pathAndQuery, options);
}

async function fetchOnce(fetchImpl, url, token, { method, body, timeoutMs }, signal) {
  const timeout = AbortSignal.timeout(timeoutMs);
  const headers = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers['content-type'] = 'application/json';
  try {
    return await fetchImpl(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body), signal: signal ? AbortSignal.any([signal, timeout]) : timeout });
  } catch (err) {
    if (signal?.aborted) throw err;
    // A write that got no answer may have landed all the same.
    if (method !== 'GET' && timeout.aborted) {
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', "App Store Connect didn't confirm the write in time, so Orvane can't tell whether it was saved. Use Check Recovery to read back what App Store Connect holds.");
    }
    if (timeout.aborted) throw new ToolError('REQUEST_TIMEOUT', 'App Store Connect timed out: it took too long to answer. Try again.');
    if (method !== 'GET') {
      throw new ToolError('WRITE_OUTCOME_UNKNOWN', "The connection to App Store Connect broke during a write, so Orvane can't tell whether it was saved. Use Check Recovery to read back what App Store Connect holds.");
    }
    throw new ToolError('CONNECTION_FAILED', "Couldn't reach App Store Connect (network connection failed). Check that this computer is online and try again.");
  }
}

// What a refused answer means for the user. `notFound` words a 404.
export async function failureOf(response, notFound, verb = 'read apps') {
  if (response.status === 404) return new ToolError('RESOURCE_NOT_FOUND', notFound);
  if (response.status === 401) {
    return new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect didn't accept the saved API key (401 unauthorized). Check the key in Integrations.", { detail: CREDENTIALS_REFUSED });
  }
  if (response.status === 403) {
    const errors = await errorsOf(response);
    if (errors.some(needsAgreement)) return agreementRequired(errors);
    return new ToolError('ACCESS_DENIED', `The App Store Connect key isn't allowed to ${verb} (403 forbidden). Use a key with App Manager access.`);
  }
  await response.body?.cancel().catch(() => {});
  if (response.status === 429) {
    return new ToolError('RATE_LIMITED', 'App Store Connect is limiting requests right now (rate limit). Wait a minute and try again.');
  }
  if (response.status >= 500) {
    return new ToolError('SERVICE_UNAVAILABLE', "App Store Connect isn't answering right now (server error). Try again later.");
  }
  return new ToolError('SERVICE_UNAVAILABLE', `App Store Connect couldn't answer (status ${response.status}). Try again later.`);
}

function notConnected(appId) {
  return new ToolError('AUTHENTICATION_REQUIRED',
    `App Store Connect isn't connected, so Orvane can't read the listing of app ${appId}.`,
    { hint: 'Add your App Store Connect key in Integrations.' });
}

export async function verifyOwnership(config, appId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) {
    return {
      owned: false,
      app_id: appId,
      message: `App Store Connect isn't connected, so Orvane can't confirm that app ${appId} is yours. Connect App Store Connect in Integrations.`,
    };
  }
  const response = await ascGet(config, `/v1/apps/${encodeURIComponent(String(appId))}?fields[apps]=name,bundleId`, { signal, fetchImpl, wait, now });
  if (response.status === 200) {
    const body = await response.json().catch(() => ({}));
    const name = body?.data?.attributes?.name;
    return typeof name === 'string' ? { owned: true, app_id: appId, name } : { owned: true, app_id: appId };
  }
  if (response.status === 404) {
    await response.body?.cancel().catch(() => {});
    return { owned: false, app_id: appId, message: `App ${appId} isn't in your App Store Connect account.` };
  }
  throw await failureOf(response, '');
}

// The JSON of one successful GET, or the failure as a ToolError.
export async function getJson(config, pathAndQuery, notFound, options) {
  const response = await ascGet(config, pathAndQuery, options);
  if (response.status !== 200) throw await failureOf(response, notFound);
  try {
    return await response.json();
  } catch (err) {
    if (options.signal?.aborted) throw err;
    throw new ToolError('SERVICE_UNAVAILABLE', "App Store Connect sent an answer Orvane couldn't read. Try again later.");
  }
}

export function dataList(body) {
  return Array.isArray(body?.data) ? body.data.filter((item) => item && typeof item === 'object' && typeof item.id === 'string') : [];
}

function textOrNull(value) {
  return typeof value === 'string' ? value : null;
}

// Localizations by locale, each with the given attributes (text or null), and
// their ids by locale, which writes address.
function localizations(body, fields) {
  const byLocale = {};
  const ids = {};
  for (const item of dataList(body)) {
    const locale = item.attributes?.locale;
    if (typeof locale !== 'string' || locale === '') continue;
    byLocale[locale] = Object.fromEntries(fields.map((field) => [field, textOrNull(item.attributes?.[field])]));
    ids[locale] = item.id;
  }
  return { byLocale, ids };
}

export const APP_INFO_FIELDS = ['name', 'subtitle', 'privacyPolicyUrl'];
export const VERSION_FIELDS = ['description', 'keywords', 'promotionalText', 'whatsNew', 'marketingUrl', 'supportUrl'];

// Versions whose texts can still be edited; the others are live or on their way.
export const EDITABLE_STATES = new Set(['PREPARE_FOR_SUBMISSION', 'DEVELOPER_REJECTED', 'REJECTED', 'METADATA_REJECTED', 'INVALID_BINARY', 'READY_FOR_REVIEW']);
// What people see in the store: app infos say READY_FOR_DISTRIBUTION, versions
// READY_FOR_SALE (READY_FOR_DISTRIBUTION in newer answers).
export const LIVE_STATES = new Set(['READY_FOR_SALE', 'READY_FOR_DISTRIBUTION']);
// Where a version is on its way to the store once submitted.
export const REVIEW_STATES = new Set(['WAITING_FOR_REVIEW', 'IN_REVIEW', 'ACCEPTED']);
export const RELEASING_STATES = new Set(['PENDING_DEVELOPER_RELEASE', 'PENDING_APPLE_RELEASE', 'PROCESSING_FOR_APP_STORE']);
// Apple's state names, which look like error codes but are not ours.
export const CONNECT_STATES = new Set([...EDITABLE_STATES, ...LIVE_STATES, ...REVIEW_STATES, ...RELEASING_STATES]);
// At most this many versions are read: every editable one and the newest other one.
const VERSIONS_READ = 3;

// The app's listing as App Store Connect holds it: the app, its app infos and
// its recent iOS versions, each with its localizations by locale.
export async function readListing(config, appId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) throw notConnected(appId);
  const options = { signal, fetchImpl, wait, now };
  const id = encodeURIComponent(String(appId));
  const missing = `App ${appId} isn't in your App Store Connect account.`;
  const appBody = await getJson(config, `/v1/apps/${id}?fields[apps]=name,bundleId,primaryLocale`, missing, options);
  const attributes = appBody?.data?.attributes ?? {};
  const app = { app_id: appId };
  if (typeof attributes.name === 'string') app.name = attributes.name;
  if (typeof attributes.bundleId === 'string') app.bundle_id = attributes.bundleId;
  if (typeof attributes.primaryLocale === 'string' && attributes.primaryLocale !== '') app.primary_locale = attributes.primaryLocale;

  const infos = dataList(await getJson(config, `/v1/apps/${id}/appInfos?limit=10`, missing, options));
  const appInfos = [];
  for (const info of infos) {
    const locs = await getJson(config, `/v1/appInfos/${encodeURIComponent(info.id)}/appInfoLocalizations?limit=50`, missing, options);
    const { byLocale, ids } = localizations(locs, APP_INFO_FIELDS);
    appInfos.push({ id: info.id, state: textOrNull(info.attributes?.state ?? info.attributes?.appStoreState) ?? 'UNKNOWN', localizations: byLocale, localization_ids: ids });
  }

  const listed = dataList(await getJson(config, `/v1/apps/${id}/appStoreVersions?filter[platform]=IOS&limit=10`, missing, options));
  const stateOf = (v) => textOrNull(v.attributes?.appStoreState ?? v.attributes?.appVersionState) ?? 'UNKNOWN';
  // The live version, wherever Apple lists it; else the first that is not editable.
  const firstOther = listed.find((v) => LIVE_STATES.has(stateOf(v))) ?? listed.find((v) => !EDITABLE_STATES.has(stateOf(v)));
  const chosen = listed.filter((v) => EDITABLE_STATES.has(stateOf(v)) || v === firstOther).slice(0, VERSIONS_READ);
  const versions = [];
  for (const version of chosen) {
    const locs = await getJson(config, `/v1/appStoreVersions/${encodeURIComponent(version.id)}/appStoreVersionLocalizations?limit=50`, missing, options);
    const { byLocale, ids } = localizations(locs, VERSION_FIELDS);
    const entry = { id: version.id, state: stateOf(version), localizations: byLocale, localization_ids: ids };
    if (typeof version.attributes?.versionString === 'string') entry.version_string = version.attributes.versionString;
    versions.push(entry);
  }
  return { app, appInfos, versions };
}

// Sets attributes of one localization: `kind` is "appInfoLocalizations" or
// "appStoreVersionLocalizations". Returns the attributes App Store Connect
// answered with. Writes wait `config.ascWriteTimeoutMs` for an answer; past it
// the outcome is unknown (WRITE_OUTCOME_UNKNOWN), never taken as a failure. So
// is a server error, which comes with `answered` set: App Store Connect is done
// with the request, so a read-back now tells whether it was saved.
export async function writeLocalization(config, kind, localizationId, attributes, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
  const response = await ascRequest(config, `/v1/${kind}/${encodeURIComponent(localizationId)}`, {
    signal, fetchImpl, wait, now,
    method: 'PATCH',
    body: { data: { type: kind, id: localizationId, attributes } },
    timeoutMs: config.ascWriteTimeoutMs ?? config.storeTimeoutMs,
  });
  if (response.status === 200) {
    const body = await response.json().catch(() => null);
    return body?.data?.attributes && typeof body.data.attributes === 'object' ? body.data.attributes : {};
  }
  if (response.status === 409 || response.status === 422) {
    const detail = (await errorsOf(response)).map((e) => e.detail ?? e.title).filter((t) => typeof t === 'string').join(' ').slice(0, 300);
    throw new ToolError('VALIDATION_FAILED', `App Store Connect refused the new value${detail ? `: ${detail}` : '.'}`);
  }
  if (response.status >= 500) {
    await response.body?.cancel().catch(() => {});
    const unknown = new ToolError('WRITE_OUTCOME_UNKNOWN', "App Store Connect answered the write with a server error, so Orvane can't tell yet whether it was saved.");
    unknown.answered = true;
    throw unknown;
  }
  throw await failureOf(response, 'App Store Connect no longer has this localization.', 'change the listing');
}

// Adds a language to an app info or a version: `kind` is "appInfoLocalizations"
// (App Store Connect wants a name with it) or "appStoreVersionLocalizations",
// `parentId` the app info's or version's id. Returns the new localization's id.
// A write is never sent twice, so no answer in time is an unknown outcome.
export async function createLocalization(config, kind, parentId, locale, attributes, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
  const parent = kind === 'appInfoLocalizations' ? ['appInfo', 'appInfos'] : ['appStoreVersion', 'appStoreVersions'];
  const body = { data: { type: kind, attributes: { locale, ...attributes }, relationships: { [parent[0]]: { data: { type: parent[1], id: parentId } } } } };
  const answer = await sendJson(config, 'POST', `/v1/${kind}`, body, `add the ${locale} language`, { signal, fetchImpl, wait, now });
  return typeof answer?.data?.id === 'string' ? answer.data.id : null;
}

// Removes a language from an app info or a version (an undo of createLocalization).
export async function deleteLocalization(config, kind, localizationId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
  await sendJson(config, 'DELETE', `/v1/${kind}/${encodeURIComponent(localizationId)}`, undefined, 'remove the language', { signal, fetchImpl, wait, now });
}

// Display types in the order the history prefers them: the largest iPhone
// sets first, which every current App Store page shows.
export const SCREENSHOT_TYPES = ['APP_IPHONE_67', 'APP_IPHONE_65', 'APP_IPHONE_61', 'APP_IPHONE_58', 'APP_IPHONE_55', 'APP_IPAD_PRO_3GEN_129', 'APP_IPAD_PRO_129'];

function imageUrl(asset) {
  const template = asset?.templateUrl;
  if (typeof template !== 'string' || template === '') return null;
  const width = Number.isInteger(asset.width) ? asset.width : 392;
  const height = Number.isInteger(asset.height) ? asset.height : 696;
  return template.replace('{w}', String(width)).replace('{h}', String(height)).replace('{f}', 'png');
}

// The screenshot addresses of one version localization, in order, from its
// preferred screenshot set; an empty list when it has none.
export async function readScreenshots(config, localizationId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  if (!isConfigured(config.env, 'asc')) throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect isn't connected.", { hint: 'Add your App Store Connect key in Integrations.' });
  const options = { signal, fetchImpl, wait, now };
  const gone = 'App Store Connect no longer has this localization.';
  const sets = dataList(await getJson(config, `/v1/appStoreVersionLocalizations/${encodeURIComponent(localizationId)}/appScreenshotSets?limit=50`, gone, options));
  if (sets.length === 0) return [];
  const rank = (set) => {
    const at = SCREENSHOT_TYPES.indexOf(set.attributes?.screenshotDisplayType);
    return at < 0 ? SCREENSHOT_TYPES.length : at;
  };
  const chosen = [...sets].sort((a, b) => rank(a) - rank(b))[0];
  const shots = dataList(await getJson(config, `/v1/appScreenshotSets/${encodeURIComponent(chosen.id)}/appScreenshots?limit=50`, gone, options));
  return shots.map((shot) => imageUrl(shot.attributes?.imageAsset)).filter(Boolean);
}

// MARK: releases: the next version, its builds and its review submission.

export function requireConnect(config, appId) {
  if (!isConfigured(config.env, 'asc')) throw notConnected(appId);
}

// A write answered 2xx gives its JSON (or null for 204); a refusal that names
// the state of the version becomes a STATE_CONFLICT with Apple's own detail.
async function sendJson(config, method, pathAndQuery, body, verb, options) {
  const response = await ascRequest(config, pathAndQuery, { ...options, method, body, timeoutMs: config.ascWriteTimeoutMs ?? config.storeTimeoutMs });
  if (response.status >= 200 && response.status < 300) {
    if (response.status === 204) return null;
    return response.json().catch(() => null);
  }
  if (response.status === 409 || response.status === 422) {
    const detail = (await errorsOf(response)).map((e) => e.detail ?? e.title).filter((t) => typeof t === 'string').join(' ').slice(0, 300);
    throw new ToolError('STATE_CONFLICT', `App Store Connect refused to ${verb}${detail ? `: ${detail}` : '.'}`);
  }
  throw await failureOf(response, `App Store Connect no longer has what Orvane asked it to ${verb} with.`, verb);
}

function buildOf(item, included) {
  const pre = item.relationships?.preReleaseVersion?.data?.id;
  const release = pre ? included.find((i) => i?.type === 'preReleaseVersions' && i.id === pre) : null;
  return {
    id: item.id,
    number: textOrNull(item.attributes?.version),
    version: textOrNull(release?.attributes?.version),
    uploaded: textOrNull(item.attributes?.uploadedDate),
    processing: textOrNull(item.attributes?.processingState) ?? 'VALID',
    expired: item.attributes?.expired === true,
  };
}

// The app's recent iOS versions (newest first), the build and release notes of
// the first one that is neither live nor gone, and the app's recent builds.
export async function readRelease(config, appId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, appId);
  const options = { signal, fetchImpl, wait, now };
  const id = encodeURIComponent(String(appId));
  const missing = `App ${appId} isn't in your App Store Connect account.`;
  const listed = dataList(await getJson(config, `/v1/apps/${id}/appStoreVersions?filter[platform]=IOS&limit=10`, missing, options));
  const versions = listed.map((v) => ({
    id: v.id,
    version: textOrNull(v.attributes?.versionString),
    state: textOrNull(v.attributes?.appStoreState ?? v.attributes?.appVersionState) ?? 'UNKNOWN',
  }));
  const liveIndex = versions.findIndex((v) => LIVE_STATES.has(v.state));
  const live = liveIndex >= 0 ? versions[liveIndex] : null;
  // Only a version newer than the live one is on its way.
  const candidates = liveIndex >= 0 ? versions.slice(0, liveIndex) : versions;
  const next = candidates.find((v) => EDITABLE_STATES.has(v.state) || REVIEW_STATES.has(v.state) || RELEASING_STATES.has(v.state)) ?? null;

  const buildsBody = await getJson(config, `/v1/builds?filter[app]=${id}&sort=-uploadedDate&limit=20&include=preReleaseVersion`, missing, options);
  const included = Array.isArray(buildsBody?.included) ? buildsBody.included : [];
  const builds = dataList(buildsBody).map((item) => buildOf(item, included));

  for (const version of [live, next]) {
    if (!version) continue;
    const attached = await getJson(config, `/v1/appStoreVersions/${encodeURIComponent(version.id)}/build?include=preReleaseVersion`, missing, options);
    const item = attached?.data && typeof attached.data === 'object' && typeof attached.data.id === 'string' ? attached.data : null;
    version.build = item ? buildOf(item, Array.isArray(attached.included) ? attached.included : []) : null;
  }
  if (next) {
    const locs = await getJson(config, `/v1/appStoreVersions/${encodeURIComponent(next.id)}/appStoreVersionLocalizations?limit=50`, missing, options);
    next.notes = [];
    for (const item of dataList(locs)) {
      const locale = item.attributes?.locale;
      if (typeof locale === 'string' && locale !== '') next.notes.push({ locale, text: textOrNull(item.attributes?.whatsNew) ?? '' });
    }
    next.notes.sort((a, b) => (a.locale < b.locale ? -1 : a.locale > b.locale ? 1 : 0));
  }
  return { live, next, builds };
}

export async function createVersion(config, appId, versionString, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, appId);
  const options = { signal, fetchImpl, wait, now };
  const body = { data: { type: 'appStoreVersions', attributes: { platform: 'IOS', versionString }, relationships: { app: { data: { type: 'apps', id: String(appId) } } } } };
  const answer = await sendJson(config, 'POST', '/v1/appStoreVersions', body, 'create the version', options);
  return typeof answer?.data?.id === 'string' ? answer.data.id : null;
}

// Attaches the build, then opens a review submission with the version in it and submits it.
export async function submitVersion(config, appId, versionId, buildId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, appId);
  const options = { signal, fetchImpl, wait, now };
  await sendJson(config, 'PATCH', `/v1/appStoreVersions/${encodeURIComponent(versionId)}/relationships/build`,
    { data: { type: 'builds', id: buildId } }, 'attach the build', options);
  const submission = await sendJson(config, 'POST', '/v1/reviewSubmissions',
    { data: { type: 'reviewSubmissions', attributes: { platform: 'IOS' }, relationships: { app: { data: { type: 'apps', id: String(appId) } } } } },
    'start a review submission', options);
  const submissionId = submission?.data?.id;
  if (typeof submissionId !== 'string') throw new ToolError('SERVICE_UNAVAILABLE', "App Store Connect sent an answer Orvane couldn't read. Try again later.");
  await sendJson(config, 'POST', '/v1/reviewSubmissionItems',
    { data: { type: 'reviewSubmissionItems', relationships: { reviewSubmission: { data: { type: 'reviewSubmissions', id: submissionId } }, appStoreVersion: { data: { type: 'appStoreVersions', id: versionId } } } } },
    'add the version to the review submission', options);
  await sendJson(config, 'PATCH', `/v1/reviewSubmissions/${encodeURIComponent(submissionId)}`,
    { data: { type: 'reviewSubmissions', id: submissionId, attributes: { submitted: true } } }, 'submit for review', options);
}
