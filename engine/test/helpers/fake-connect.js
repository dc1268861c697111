// A local stand-in for App Store Connect: it checks the token's signature and
// times as Apple does and answers in Apple's own shapes, errors included.
//
// Besides GET /v1/apps (the account's apps) and GET /v1/apps/{id} it serves the
// listing reads, in Apple's JSON:API
// shapes (data, attributes, relationships, links):
//   GET /v1/apps/{id}/appInfos
//   GET /v1/appInfos/{infoId}/appInfoLocalizations
//   GET /v1/apps/{id}/appStoreVersions
//   GET /v1/appStoreVersions/{versionId}/appStoreVersionLocalizations
// and the writes, which change what later reads return:
//   PATCH /v1/appInfoLocalizations/{localizationId}
//   PATCH /v1/appStoreVersionLocalizations/{localizationId}
// refused with a 409 as Apple does when the entry is not editable (a live
// version takes only promotionalText). Localization ids are "{entryId}-{locale}".
// The listing behind them can be changed between reads with setListing() and
// setFields(), as a person editing it in App Store Connect would; setFault()
// makes the next write of one attribute fail, hang, land differently or answer
// a server error after landing, and can make the reads after it fail;
// setState() moves entries out of (or into) an editable state.
//
// Analytics reports (see analyticsEndpoints below): the app's report requests,
// their two standard reports, daily instances (paged), segments and the
// gzipped tab-separated files, served from /_analytics/files/ without a token.
//
// Languages (see localizationAnswer): POST /v1/appInfoLocalizations and
// /v1/appStoreVersionLocalizations add a locale to an editable entry, DELETE
// of a localization id removes one again.
//
// Releases (see releaseEndpoints below): GET /v1/builds?filter[app]={id},
// GET /v1/appStoreVersions/{id}/build, POST /v1/appStoreVersions,
// PATCH /v1/appStoreVersions/{id}/relationships/build, POST /v1/reviewSubmissions,
// POST /v1/reviewSubmissionItems and PATCH /v1/reviewSubmissions/{id};
// addBuild() stands in for an upload from Xcode that Apple has processed.
//
// Customer reviews (see reviewEndpoints below): GET /v1/apps/{id}/customerReviews,
// GET /v1/customerReviews/{id}, POST /v1/customerReviewResponses and DELETE
// /v1/customerReviewResponses/{id}; app 100000001 has four reviews, one answered.
import http from 'node:http';
import { createHash, randomUUID, verify } from 'node:crypto';
import { gzipSync } from 'node:zlib';

const ERRORS = {
  unauthorized: ['401', 'NOT_AUTHORIZED', 'Authentication credentials are missing or invalid.',
    'Provide a properly configured and signed bearer token, and make sure that it has not expired. Learn more about Generating Tokens for API Requests https://developer.apple.com/go/?id=api-generating-tokens'],
  notFound: ['404', 'NOT_FOUND', 'The specified resource does not exist', "There is no resource of type 'apps' with id '{id}'"],
  agreement: ['403', 'FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED', 'A required agreement is missing or has expired.',
    'This request requires an in-effect agreement that has not been signed or has expired.'],
  accessUnavailable: ['403', 'FORBIDDEN_ERROR', 'Access Unavailable',
    "You currently don't have access to this membership resource. Agree to the latest Program License Agreement in your developer account."],
  role: ['403', 'FORBIDDEN_ERROR', 'This request is forbidden for security reasons', 'The API key in use does not allow this request'],
  rateLimited: ['429', 'RATE_LIMIT_EXCEEDED', 'The request rate limit has been reached.',
    "We've received too many requests for this API. Please wait and try again or slow down your request rate."],
  serverError: ['500', 'UNEXPECTED_ERROR', 'An unexpected error occurred.',
    'An unexpected error occurred on the server side.'],
};

export const APPS = { '100000001': 'Pulse Fitness Tracker', '1500000001': 'Schrittzähler Pro – Schritte' };

// Attributes of each localization kind, as Apple names them.
export const INFO_FIELDS = ['name', 'subtitle', 'privacyPolicyUrl', 'privacyChoicesUrl', 'privacyPolicyText'];
export const VERSION_FIELDS = ['description', 'keywords', 'marketingUrl', 'promotionalText', 'supportUrl', 'whatsNew'];

// A listing: the app's own attributes, its app infos and its versions (newest
// first, as Apple lists them), each with localizations by locale.
//   { name, bundleId, primaryLocale,
//     appInfos: [{ id, state, localizations: { "en-US": { name, subtitle, ... } } }],
//     versions: [{ id, versionString, state, platform, localizations: { "en-US": { keywords, ... } } }] }
export function defaultListings() {
  return {
    100000001: {
      name: 'Pulse Fitness Tracker',
      bundleId: 'com.example.app100000001',
      primaryLocale: 'en-US',
      appInfos: [{
        id: 'info-100000001-1',
        state: 'READY_FOR_DISTRIBUTION',
        localizations: {
          'en-US': { name: 'Pulse Fitness Tracker', subtitle: 'Steps, runs and heart rate', privacyPolicyUrl: 'https://example.com/privacy' },
          'de-DE': { name: 'Pulse Fitness', subtitle: 'Schritte und Puls' },
        },
      }],
      versions: [{
        id: 'version-100000001-1',
        versionString: '2.3',
        state: 'READY_FOR_SALE',
        platform: 'IOS',
        localizations: {
          'en-US': {
            description: 'Pulse tracks your steps, runs and heart rate.',
            keywords: 'fitness,tracker,steps,heart rate,running',
            promotionalText: 'New: weekly goals.',
            whatsNew: 'Bug fixes.',
            marketingUrl: null,
            supportUrl: 'https://example.com/support',
          },
          'de-DE': { description: 'Pulse zählt deine Schritte.', keywords: 'schritte,puls', promotionalText: null, whatsNew: 'Fehlerbehebungen.', supportUrl: 'https://example.com/support' },
        },
      }],
    },
  };
}

const LIVE_STATES = new Set(['READY_FOR_DISTRIBUTION', 'READY_FOR_SALE']);
const EDITABLE_STATES = new Set(['PREPARE_FOR_SUBMISSION', 'DEVELOPER_REJECTED', 'REJECTED', 'METADATA_REJECTED', 'INVALID_BINARY', 'READY_FOR_REVIEW']);
// What a fault does to the next write of its attribute: refused with a 409 and
// nothing changed; taken but never answered ("hang"; `applied: false` drops it
// too); taken with another value than was sent ("differ"); taken and answered
// with a 500 ("error"; `applied: false` drops it too); or taken as usual ("ok",
// for its `failReads`).
const FAULT_KINDS = new Set(['fail', 'hang', 'differ', 'error', 'ok']);

function entityError(detail) {
  return { errors: [{ id: randomUUID(), status: '409', code: 'ENTITY_ERROR.ATTRIBUTE.INVALID', title: 'An attribute value is invalid.', detail }] };
}

function readJson(req) {
  return new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => {
      try {
        resolve(JSON.parse(text));
      } catch {
        resolve(null);
      }
    });
    req.on('error', () => resolve(null));
  });
}

function clone(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

function resource(type, id, attributes, relationships, base) {
  const item = { type, id, attributes, links: { self: `${base}/v1/${type}/${id}` } };
  if (relationships) item.relationships = relationships;
  return item;
}

function page(data, base, url) {
  return { data, links: { self: `${base}${url}` }, meta: { paging: { total: data.length, limit: 50 } } };
}

// `script` maps an app id to the answers of its requests in turn ('ok' or a key
// of ERRORS); the last one repeats. Apps without a script are found when known.
// `clockOffsetS` sets the server's clock against ours. `listings` maps an app id
// to its listing (see defaultListings).
export async function startFakeConnect(publicKey, { script = {}, clockOffsetS = 0, listings = defaultListings(), reviews = defaultReviews() } = {}) {
  const seen = [];
  const asked = new Map();
  const current = new Map(Object.entries(clone(listings)));
  const base = 'https://api.appstoreconnect.apple.com';
  const faults = [];
  const writes = [];
  const hung = [];
  const writeWaiters = [];
  // App id -> how many of its next reads answer a server error.
  const failingReads = new Map();

  // The entry and locale of a localization id, over every listing.
  function localizationOwner(kind, localizationId) {
    for (const [appId, listing] of current) {
      const list = kind === 'appInfoLocalizations' ? listing.appInfos ?? [] : listing.versions ?? [];
      for (const entry of list) {
        for (const locale of Object.keys(entry.localizations ?? {})) {
          if (`${entry.id}-${locale}` === localizationId) return { appId, entry, locale };
        }
      }
    }
    return null;
  }

  function listingRoute(path, method = 'GET') {
    const write = /^\/v1\/(appInfoLocalizations|appStoreVersionLocalizations)\/([^/?]+)$/.exec(path);
    if (write && method === 'PATCH') {
      const owner = localizationOwner(write[1], write[2]);
      return owner ? { appId: owner.appId, kind: 'write', type: write[1], owner } : { appId: '', kind: 'write', missing: write[2] };
    }
    let m = /^\/v1\/apps\/([^/?]+)\/(appInfos|appStoreVersions)$/.exec(path);
    if (m) return { appId: m[1], kind: m[2] };
    const shots = screenshotRoute(path);
    if (shots) return shots;
    m = /^\/v1\/(appInfos|appStoreVersions)\/([^/?]+)\/(appInfoLocalizations|appStoreVersionLocalizations)$/.exec(path);
    if (!m) return null;
    for (const [appId, listing] of current) {
      const list = m[1] === 'appInfos' ? listing.appInfos ?? [] : listing.versions ?? [];
      const owner = list.find((entry) => entry.id === m[2]);
      if (owner) return { appId, kind: m[3], owner };
    }
    return { appId: '', kind: m[3], missing: m[2] };
  }

  // ---- Listing history: screenshot sets of version localizations ----------
  // A version may carry `screenshots: { "en-US": ["<url>", ...] }`; each
  // localization then has one APP_IPHONE_67 set "{localizationId}-set" whose
  // screenshots have template addresses that fill in to those urls.
  function screenshotRoute(path) {
    let m = /^\/v1\/appStoreVersionLocalizations\/([^/?]+)\/appScreenshotSets$/.exec(path);
    if (m) {
      const owner = localizationOwner('appStoreVersionLocalizations', m[1]);
      return owner ? { appId: owner.appId, kind: 'appScreenshotSets', owner } : { appId: '', kind: 'appScreenshotSets', missing: m[1] };
    }
    m = /^\/v1\/appScreenshotSets\/([^/?]+)-set\/appScreenshots$/.exec(path);
    if (m) {
      const owner = localizationOwner('appStoreVersionLocalizations', m[1]);
      return owner ? { appId: owner.appId, kind: 'appScreenshots', owner } : { appId: '', kind: 'appScreenshots', missing: m[1] };
    }
    return null;
  }

  function screenshotAnswer(route, url) {
    const { entry, locale } = route.owner;
    const localizationId = `${entry.id}-${locale}`;
    const urls = entry.screenshots?.[locale] ?? [];
    if (route.kind === 'appScreenshotSets') {
      const sets = urls.length === 0 ? [] : [resource('appScreenshotSets', `${localizationId}-set`, { screenshotDisplayType: 'APP_IPHONE_67' },
        { appScreenshots: { links: { related: `${base}/v1/appScreenshotSets/${localizationId}-set/appScreenshots` } } }, base)];
      return page(sets, base, url);
    }
    // A url "…/name.png" is served as the template "…/name/{w}x{h}bb.{f}" of a 1290x2796 image,
    // which fills in to "…/name/1290x2796bb.png".
    return page(urls.map((shot, i) => resource('appScreenshots', `${localizationId}-shot-${i + 1}`, {
      fileName: `shot-${i + 1}.png`,
      imageAsset: { templateUrl: shot.replace(/\.png$/, '/{w}x{h}bb.{f}'), width: 1290, height: 2796 },
    }, null, base)), base, url);
  }

  function listingAnswer(route, url) {
    if (route.kind === 'appScreenshotSets' || route.kind === 'appScreenshots') return screenshotAnswer(route, url);
    const listing = current.get(route.appId);
    if (route.kind === 'appInfos') {
      return page((listing.appInfos ?? []).map((info) => resource('appInfos', info.id, { appStoreState: info.state, state: info.state },
        { appInfoLocalizations: { links: { related: `${base}/v1/appInfos/${info.id}/appInfoLocalizations` } } }, base)), base, url);
    }
    if (route.kind === 'appStoreVersions') {
      return page((listing.versions ?? []).map((v) => resource('appStoreVersions', v.id,
        { platform: v.platform ?? 'IOS', versionString: v.versionString ?? '1.0', appStoreState: v.state, appVersionState: v.state, createdDate: '2024-01-01T00:00:00-08:00' },
        { appStoreVersionLocalizations: { links: { related: `${base}/v1/appStoreVersions/${v.id}/appStoreVersionLocalizations` } } }, base)), base, url);
    }
    const fields = route.kind === 'appInfoLocalizations' ? INFO_FIELDS : VERSION_FIELDS;
    const type = route.kind;
    return page(Object.entries(route.owner.localizations ?? {}).map(([locale, values]) => {
      const attributes = { locale };
      for (const field of fields) attributes[field] = values[field] ?? null;
      return resource(type, `${route.owner.id}-${locale}`, attributes, null, base);
    }), base, url);
  }

  function noteWrite(entry) {
    writes.push(entry);
    for (const waiter of writeWaiters.splice(0)) waiter();
  }

  // One PATCH of a localization: Apple's editability rules, then the faults.
  async function writeAnswer(route, req, res) {
    const body = await readJson(req);
    const attributes = body?.data?.attributes;
    const { entry, locale } = route.owner;
    const fields = route.type === 'appInfoLocalizations' ? INFO_FIELDS : VERSION_FIELDS;
    const record = { path: req.url, app_id: route.appId, locale, attributes: clone(attributes) ?? null, outcome: 'written' };
    if (!attributes || typeof attributes !== 'object' || body.data.id !== `${entry.id}-${locale}` || body.data.type !== route.type
      || Object.keys(attributes).some((name) => !fields.includes(name))) {
      record.outcome = 'refused';
      noteWrite(record);
      res.writeHead(409).end(JSON.stringify(entityError('The request entity is not valid for this resource.')));
      return;
    }
    const frozen = !EDITABLE_STATES.has(entry.state)
      && (route.type === 'appInfoLocalizations' || Object.keys(attributes).some((name) => name !== 'promotionalText'));
    if (frozen) {
      record.outcome = 'refused';
      noteWrite(record);
      res.writeHead(409).end(JSON.stringify({ errors: [{ id: randomUUID(), status: '409', code: 'STATE_ERROR',
        title: 'The request cannot be fulfilled because of the state of another resource.',
        detail: `The ${route.type === 'appInfoLocalizations' ? 'app info' : 'version'} is in state ${entry.state} and can't be edited.` }] }));
      return;
    }
    const index = faults.findIndex((f) => f.appId === route.appId && Object.hasOwn(attributes, f.field));
    const fault = index >= 0 ? faults.splice(index, 1)[0] : null;
    if (fault?.failReads) failingReads.set(route.appId, (failingReads.get(route.appId) ?? 0) + fault.failReads);
    if (fault?.kind === 'fail') {
      record.outcome = 'failed';
      noteWrite(record);
      res.writeHead(409).end(JSON.stringify(entityError(fault.detail ?? `The value of ${fault.field} was not accepted.`)));
      return;
    }
    const taken = { ...attributes };
    if (fault?.kind === 'differ') taken[fault.field] = fault.value ?? `${attributes[fault.field] ?? ''} `;
    if (!((fault?.kind === 'hang' || fault?.kind === 'error') && fault.applied === false)) Object.assign(entry.localizations[locale], taken);
    if (fault?.kind === 'error') {
      record.outcome = fault.applied === false ? 'server error' : 'server error after writing';
      noteWrite(record);
      const [status, code, title, detail] = ERRORS.serverError;
      res.writeHead(500).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail }] }));
      return;
    }
    const answer = JSON.stringify({
      data: resource(route.type, `${entry.id}-${locale}`, { locale, ...Object.fromEntries(fields.map((f) => [f, entry.localizations[locale][f] ?? null])) }, null, base),
      links: { self: `${base}${req.url}` },
    });
    if (fault?.kind === 'hang') {
      record.outcome = fault.applied === false ? 'hung' : 'hung after writing';
      hung.push({ res, answer });
      noteWrite(record);
      return;
    }
    noteWrite(record);
    res.end(answer);
  }

  const release = releaseEndpoints(current, base);
  const customerReviews = reviewEndpoints(base, { noteWrite, hung, initial: reviews });
  const analytics = analyticsEndpoints(base, () => `http://127.0.0.1:${server.address().port}`);

  // ---- Languages: adding and removing localizations ------------------------
  //   POST   /v1/appInfoLocalizations            (relationships.appInfo; needs a name)
  //   POST   /v1/appStoreVersionLocalizations    (relationships.appStoreVersion)
  //   DELETE /v1/appInfoLocalizations/{id}, /v1/appStoreVersionLocalizations/{id}
  // Only an entry in an editable state takes them, and its primary language stays.
  function localizationRoute(method, path) {
    let m = /^\/v1\/(appInfoLocalizations|appStoreVersionLocalizations)$/.exec(path);
    if (m && method === 'POST') return { kind: 'create', type: m[1] };
    m = /^\/v1\/(appInfoLocalizations|appStoreVersionLocalizations)\/([^/?]+)$/.exec(path);
    if (m && method === 'DELETE') return { kind: 'delete', type: m[1], id: m[2] };
    return null;
  }

  function entryById(type, id) {
    for (const [appId, listing] of current) {
      const list = type === 'appInfoLocalizations' ? listing.appInfos ?? [] : listing.versions ?? [];
      const entry = list.find((e) => e.id === id);
      if (entry) return { appId, listing, entry };
    }
    return null;
  }

  function stateError(res, entry) {
    res.writeHead(409).end(JSON.stringify({ errors: [{ id: randomUUID(), status: '409', code: 'STATE_ERROR',
      title: 'The request cannot be fulfilled because of the state of another resource.', detail: `The entry is in state ${entry.state} and can't be edited.` }] }));
  }

  async function localizationAnswer(call, req, res) {
    const fields = call.type === 'appInfoLocalizations' ? INFO_FIELDS : VERSION_FIELDS;
    if (call.kind === 'delete') {
      const owner = localizationOwner(call.type, call.id);
      const record = { method: 'DELETE', path: req.url, app_id: owner?.appId ?? '', locale: owner?.locale ?? null, attributes: null, outcome: 'deleted' };
      if (!owner) {
        record.outcome = 'refused';
        noteWrite(record);
        res.writeHead(404).end(JSON.stringify({ errors: [{ id: randomUUID(), status: '404', code: 'NOT_FOUND', title: 'The specified resource does not exist', detail: `There is no resource of type '${call.type}' with id '${call.id}'` }] }));
        return;
      }
      if (!EDITABLE_STATES.has(owner.entry.state) || owner.locale === current.get(owner.appId)?.primaryLocale) {
        record.outcome = 'refused';
        noteWrite(record);
        stateError(res, owner.entry);
        return;
      }
      delete owner.entry.localizations[owner.locale];
      noteWrite(record);
      res.writeHead(204).end();
      return;
    }
    const body = await readJson(req);
    const relation = call.type === 'appInfoLocalizations' ? 'appInfo' : 'appStoreVersion';
    const parentId = body?.data?.relationships?.[relation]?.data?.id;
    const attributes = { ...(body?.data?.attributes ?? {}) };
    const { locale } = attributes;
    delete attributes.locale;
    const found = typeof parentId === 'string' ? entryById(call.type, parentId) : null;
    const record = { method: 'POST', path: req.url, app_id: found?.appId ?? '', locale: locale ?? null, attributes: clone(attributes), outcome: 'created' };
    const invalid = (detail) => {
      record.outcome = 'refused';
      noteWrite(record);
      res.writeHead(409).end(JSON.stringify(entityError(detail)));
    };
    if (!found || body?.data?.type !== call.type || typeof locale !== 'string' || locale === '' || Object.keys(attributes).some((name) => !fields.includes(name))) {
      invalid('The request entity is not valid for this resource.');
      return;
    }
    if (!EDITABLE_STATES.has(found.entry.state)) {
      record.outcome = 'refused';
      noteWrite(record);
      stateError(res, found.entry);
      return;
    }
    if (found.entry.localizations?.[locale]) {
      invalid(`A localization for ${locale} already exists.`);
      return;
    }
    if (call.type === 'appInfoLocalizations' && !(typeof attributes.name === 'string' && attributes.name.trim() !== '')) {
      invalid('You must provide a value for the attribute \'name\' with this request');
      return;
    }
    found.entry.localizations ??= {};
    found.entry.localizations[locale] = Object.fromEntries(fields.map((f) => [f, attributes[f] ?? null]));
    noteWrite(record);
    res.writeHead(201).end(JSON.stringify({
      data: resource(call.type, `${found.entry.id}-${locale}`, { locale, ...found.entry.localizations[locale] }, null, base),
      links: { self: `${base}/v1/${call.type}/${found.entry.id}-${locale}` },
    }));
  }

  const server = http.createServer((req, res) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    const [header, payload, signature] = token.split('.');
    let signed = false;
    try {
      signed = Boolean(signature) && verify('sha256', Buffer.from(`${header}.${payload}`), { key: publicKey, dsaEncoding: 'ieee-p1363' }, Buffer.from(signature, 'base64url'));
    } catch {
      signed = false;
    }
    const claims = signed ? JSON.parse(Buffer.from(payload, 'base64url')) : null;
    const now = Math.floor(Date.now() / 1000) + clockOffsetS;
    const timely = claims && claims.iat <= now && claims.exp > now && claims.exp - now <= 1200 && claims.exp - claims.iat <= 1200;
    const path = req.url.split('?')[0];
    const route = listingRoute(path, req.method);
    const id = route ? route.appId : /^\/v1\/apps\/([^/?]+)$/.exec(path)?.[1] ?? '';
    seen.push({ url: req.url, path, id, token, claims, kid: signed ? JSON.parse(Buffer.from(header, 'base64url')).kid : null });
    // Report files are signed links of a file store: asked without a token.
    if (path.startsWith('/_analytics/files/')) {
      analytics.file(path, req, res);
      return;
    }
    const analyticsCall = analytics.route(req.method, path, req.url);
    if (analyticsCall) {
      res.setHeader('content-type', 'application/json');
      if (!signed || !timely || claims.aud !== 'appstoreconnect-v1') {
        const [status, code, title, detail] = ERRORS.unauthorized;
        res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail }] }));
      } else {
        analytics.answer(analyticsCall, req, res);
      }
      return;
    }
    const reviewCall = customerReviews.route(req.method, path, req.url);
    if (reviewCall) {
      res.setHeader('content-type', 'application/json');
      if (!signed || !timely || claims.aud !== 'appstoreconnect-v1') {
        const [status, code, title, detail] = ERRORS.unauthorized;
        res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail }] }));
      } else {
        customerReviews.answer(reviewCall, req, res);
      }
      return;
    }
    const languageCall = localizationRoute(req.method, path);
    if (languageCall) {
      res.setHeader('content-type', 'application/json');
      if (!signed || !timely || claims.aud !== 'appstoreconnect-v1') {
        const [status, code, title, detail] = ERRORS.unauthorized;
        res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail }] }));
      } else {
        localizationAnswer(languageCall, req, res);
      }
      return;
    }
    const releaseCall = release.route(req.method, path, req.url);
    if (releaseCall) {
      res.setHeader('content-type', 'application/json');
      if (!signed || !timely || claims.aud !== 'appstoreconnect-v1') {
        const [status, code, title, detail] = ERRORS.unauthorized;
        res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail }] }));
      } else {
        release.answer(releaseCall, req, res);
      }
      return;
    }

    const turn = asked.get(id) ?? 0;
    asked.set(id, turn + 1);
    const known = APPS[id] || current.has(id);
    const answers = script[id] ?? [known && !route?.missing ? 'ok' : 'notFound'];
    let answer = !signed || !timely || claims.aud !== 'appstoreconnect-v1' ? 'unauthorized' : answers[Math.min(turn, answers.length - 1)];
    if (answer === 'ok' && req.method === 'GET' && (failingReads.get(id) ?? 0) > 0) {
      failingReads.set(id, failingReads.get(id) - 1);
      answer = 'serverError';
    }

    res.setHeader('content-type', 'application/json');
    if (req.method !== 'GET' && !(req.method === 'PATCH' && route?.kind === 'write')) {
      res.writeHead(405).end(JSON.stringify({ errors: [{ id: randomUUID(), status: '405', code: 'METHOD_NOT_ALLOWED', title: 'The request method is not allowed.', detail: `${req.method} is not allowed on ${path}` }] }));
      return;
    }
    // The account's apps, as the list endpoint pages them (one page here).
    if (path === '/v1/apps' && req.method === 'GET' && answer !== 'unauthorized') {
      const ids = [...current.keys()];
      res.end(JSON.stringify({
        data: ids.map((appId) => ({
          type: 'apps',
          id: appId,
          attributes: { name: current.get(appId)?.name ?? APPS[appId] ?? `App ${appId}`, bundleId: current.get(appId)?.bundleId ?? `com.example.app${appId}` },
          links: { self: `${base}/v1/apps/${appId}` },
        })),
        links: { self: `${base}${req.url}` },
        meta: { paging: { total: ids.length, limit: 100 } },
      }));
      return;
    }
    if (answer === 'ok' && route?.kind === 'write') {
      writeAnswer(route, req, res);
      return;
    }
    if (answer === 'ok' && route && current.has(id)) {
      res.end(JSON.stringify(listingAnswer(route, req.url)));
      return;
    }
    if (answer === 'ok' && !route) {
      const listing = current.get(id);
      const attributes = { name: listing?.name ?? APPS[id] ?? `App ${id}`, bundleId: listing?.bundleId ?? `com.example.app${id}` };
      if (listing?.primaryLocale) attributes.primaryLocale = listing.primaryLocale;
      res.end(JSON.stringify({
        data: { type: 'apps', id, attributes, links: { self: `${base}/v1/apps/${id}` } },
        links: { self: `${base}${req.url}` },
      }));
      return;
    }
    const [status, code, title, detail] = ERRORS[answer === 'ok' ? 'notFound' : answer];
    res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail: detail.replace('{id}', route?.missing ?? id) }] }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    seen,
    server,
    // Replaces an app's whole listing (null removes it).
    setListing(appId, listing) {
      if (listing === null) current.delete(String(appId));
      else current.set(String(appId), clone(listing));
    },
    // Changes fields of the live app info and live version (or of `target`:
    // "editable" for the first entry in another state) in one locale, which
    // defaults to the primary one. Apple's attribute names choose the entry.
    setFields(appId, fields, { locale, target = 'live' } = {}) {
      const listing = current.get(String(appId));
      if (!listing) throw new Error(`no listing for app ${appId}`);
      const loc = locale ?? listing.primaryLocale ?? 'en-US';
      const pick = (list) => (target === 'live' ? list.find((e) => LIVE_STATES.has(e.state)) : list.find((e) => !LIVE_STATES.has(e.state))) ?? list[0];
      for (const [field, value] of Object.entries(fields)) {
        const list = INFO_FIELDS.includes(field) ? listing.appInfos ?? [] : listing.versions ?? [];
        const entry = pick(list);
        if (!entry) throw new Error(`app ${appId} has no entry for ${field}`);
        entry.localizations ??= {};
        entry.localizations[loc] ??= {};
        entry.localizations[loc][field] = value;
      }
    },
    // Sets the answers in turn for an app's next requests (see `script`).
    setScript(appId, answers) {
      const unknown = answers.find((a) => a !== 'ok' && !ERRORS[a]);
      if (unknown !== undefined) throw new Error(`unknown answer ${unknown}`);
      script[String(appId)] = answers;
      asked.delete(String(appId));
    },
    // The next write of `field` (Apple's attribute name) for this app: kind
    // "fail", "hang" (with `applied: false` the value is dropped too), "differ"
    // (`value` is stored instead of what was sent), "error" (a 500 after
    // storing it; with `applied: false` it is dropped) or "ok". With
    // `failReads` the app's next that many reads after it answer a 500 (a
    // listing read asks up to three times). Each fault is used once.
    setFault(appId, { field, kind, value, applied, detail, failReads = 0 }) {
      if (!FAULT_KINDS.has(kind)) throw new Error(`unknown fault ${kind}`);
      if (![...INFO_FIELDS, ...VERSION_FIELDS].includes(field)) throw new Error(`unknown attribute ${field}`);
      if (!Number.isInteger(failReads) || failReads < 0) throw new Error('failReads must be a whole number');
      faults.push({ appId: String(appId), field, kind, value, applied, detail, failReads });
    },
    // Puts the app's entries with id `id` (default: every editable one) in `state`.
    setState(appId, state, { id } = {}) {
      const listing = current.get(String(appId));
      if (!listing) throw new Error(`no listing for app ${appId}`);
      let moved = 0;
      for (const entry of [...(listing.appInfos ?? []), ...(listing.versions ?? [])]) {
        if (id ? entry.id === id : EDITABLE_STATES.has(entry.state)) {
          entry.state = state;
          moved += 1;
        }
      }
      if (moved === 0) throw new Error(`app ${appId} has no entry to move`);
      return moved;
    },
    // Every write so far: { path, app_id, locale, attributes, outcome }.
    writes,
    // Resolves once `count` writes have arrived.
    writesReached(count) {
      if (writes.length >= count) return Promise.resolve();
      return new Promise((resolve) => {
        const check = () => (writes.length >= count ? resolve() : writeWaiters.push(check));
        writeWaiters.push(check);
      });
    },
    // Answers the writes held by "hang" faults; with `drop` their connections
    // close without an answer instead.
    releaseHung({ drop = false } = {}) {
      for (const { res, answer, status } of hung.splice(0)) {
        if (res.writableEnded) continue;
        if (drop) {
          res.socket?.destroy();
        } else {
          if (status) res.writeHead(status);
          res.end(answer ?? undefined);
        }
      }
    },
    listing(appId) {
      return clone(current.get(String(appId)));
    },
    // Customer reviews and replies (see reviewEndpoints below).
    setReviews: customerReviews.setReviews,
    setReply: customerReviews.setReply,
    removeReview: customerReviews.removeReview,
    review: customerReviews.review,
    setReplyFault: customerReviews.setFault,
    // Adds a processed (or, with `processingState`, another) build to the app's uploads.
    addBuild: release.addBuild,
    // Every release write so far: { method, path, body }.
    releaseWrites: release.writes,
    // Analytics reports (see analyticsEndpoints below).
    setAnalyticsRole: analytics.setRole,
    enableReports: analytics.enable,
    stopReports: analytics.stop,
    addReportInstance: analytics.addInstance,
    addReportDays: analytics.addDays,
    reportRequests: analytics.requests,
    fileRequests: analytics.fileRequests,
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

export async function fakeConnect(t, publicKey, options = {}) {
  const fake = await startFakeConnect(publicKey, options);
  t.after(() => fake.close());
  return fake;
}

// MARK: releases
// Versions live in the listing's `versions` (newest first); each may name its
// attached build as `buildId`. Uploads live in the listing's `builds`:
//   [{ id, number, version, uploadedDate, processingState }]
// A new version copies the live version's localizations without release notes,
// as App Store Connect does. Submitting moves the version to WAITING_FOR_REVIEW.
function releaseEndpoints(current, base) {
  const writes = [];
  const submissions = new Map();
  let serial = 0;

  function buildResource(build) {
    return {
      type: 'builds', id: build.id,
      attributes: { version: build.number, uploadedDate: build.uploadedDate, processingState: build.processingState ?? 'VALID', expired: false },
      relationships: { preReleaseVersion: { data: { type: 'preReleaseVersions', id: `pre-${build.id}` } } },
      links: { self: `${base}/v1/builds/${build.id}` },
    };
  }
  function preRelease(build) {
    return { type: 'preReleaseVersions', id: `pre-${build.id}`, attributes: { version: build.version, platform: 'IOS' } };
  }
  function versionOwner(versionId) {
    for (const [appId, listing] of current) {
      const version = (listing.versions ?? []).find((v) => v.id === versionId);
      if (version) return { appId, listing, version };
    }
    return null;
  }
  function refuse(res, status, code, title, detail) {
    res.writeHead(status).end(JSON.stringify({ errors: [{ id: randomUUID(), status: String(status), code, title, detail }] }));
  }

  function route(method, path, url) {
    if (method === 'GET' && path === '/v1/builds') return { kind: 'builds', appId: new URL(url, base).searchParams.get('filter[app]') ?? '' };
    let m = /^\/v1\/appStoreVersions\/([^/]+)\/build$/.exec(path);
    if (method === 'GET' && m) return { kind: 'versionBuild', versionId: m[1] };
    m = /^\/v1\/appStoreVersions\/([^/]+)\/relationships\/build$/.exec(path);
    if (method === 'PATCH' && m) return { kind: 'attach', versionId: m[1] };
    if (method === 'POST' && path === '/v1/appStoreVersions') return { kind: 'create' };
    if (method === 'POST' && path === '/v1/reviewSubmissions') return { kind: 'submission' };
    if (method === 'POST' && path === '/v1/reviewSubmissionItems') return { kind: 'item' };
    m = /^\/v1\/reviewSubmissions\/([^/]+)$/.exec(path);
    if (method === 'PATCH' && m) return { kind: 'submit', submissionId: m[1] };
    return null;
  }

  async function answer(call, req, res) {
    const body = req.method === 'GET' ? null : await readJson(req);
    if (body !== null || req.method !== 'GET') writes.push({ method: req.method, path: req.url, body: clone(body) });
    if (call.kind === 'builds') {
      const builds = current.get(call.appId)?.builds ?? [];
      const sorted = [...builds].sort((a, b) => String(b.uploadedDate).localeCompare(String(a.uploadedDate)));
      res.end(JSON.stringify({ ...page(sorted.map(buildResource), base, req.url), included: sorted.map(preRelease) }));
      return;
    }
    if (call.kind === 'versionBuild' || call.kind === 'attach') {
      const owner = versionOwner(call.versionId);
      if (!owner) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'appStoreVersions' with id '${call.versionId}'`);
      if (call.kind === 'versionBuild') {
        const build = (owner.listing.builds ?? []).find((b) => b.id === owner.version.buildId);
        res.end(JSON.stringify({ data: build ? buildResource(build) : null, included: build ? [preRelease(build)] : [], links: { self: `${base}${req.url}` } }));
        return;
      }
      const buildId = body?.data?.type === 'builds' ? body.data.id : undefined;
      const build = (owner.listing.builds ?? []).find((b) => b.id === buildId);
      if (!build) return refuse(res, 409, 'ENTITY_ERROR.RELATIONSHIP.INVALID', 'The provided entity includes a relationship with an invalid value', `'${buildId}' is not a valid id for this relationship.`);
      if (!EDITABLE_STATES.has(owner.version.state)) return refuse(res, 409, 'STATE_ERROR', 'The request cannot be fulfilled because of the state of another resource.', `The version is in state ${owner.version.state} and can't be edited.`);
      owner.version.buildId = build.id;
      res.writeHead(204).end();
      return;
    }
    if (call.kind === 'create') {
      const appId = body?.data?.relationships?.app?.data?.id;
      const versionString = body?.data?.attributes?.versionString;
      const listing = current.get(String(appId));
      if (body?.data?.type !== 'appStoreVersions' || !listing || typeof versionString !== 'string') {
        return refuse(res, 409, 'ENTITY_ERROR', 'The request entity is not valid for this resource.', 'The request entity is not valid for this resource.');
      }
      const versions = listing.versions ?? (listing.versions = []);
      if (versions.some((v) => !LIVE_STATES.has(v.state) && v.state !== 'REPLACED_WITH_NEW_VERSION')) {
        return refuse(res, 409, 'ENTITY_ERROR.RELATIONSHIP.INVALID', 'The provided entity includes a relationship with an invalid value', 'You cannot create a new version of the App in the current state.');
      }
      const live = versions.find((v) => LIVE_STATES.has(v.state));
      const localizations = {};
      for (const [locale, values] of Object.entries(live?.localizations ?? {})) localizations[locale] = { ...values, whatsNew: null };
      serial += 1;
      const created = { id: `version-${appId}-new-${serial}`, versionString, state: 'PREPARE_FOR_SUBMISSION', platform: 'IOS', localizations };
      versions.unshift(created);
      res.writeHead(201).end(JSON.stringify({ data: resource('appStoreVersions', created.id, { platform: 'IOS', versionString, appStoreState: created.state, appVersionState: created.state }, null, base), links: { self: `${base}/v1/appStoreVersions/${created.id}` } }));
      return;
    }
    if (call.kind === 'submission') {
      const appId = String(body?.data?.relationships?.app?.data?.id ?? '');
      if (!current.has(appId)) return refuse(res, 409, 'ENTITY_ERROR', 'The request entity is not valid for this resource.', 'The app is not valid for this relationship.');
      serial += 1;
      const id = `submission-${serial}`;
      submissions.set(id, { appId, items: [], state: 'READY_FOR_REVIEW' });
      res.writeHead(201).end(JSON.stringify({ data: resource('reviewSubmissions', id, { platform: 'IOS', state: 'READY_FOR_REVIEW' }, null, base) }));
      return;
    }
    if (call.kind === 'item') {
      const submission = submissions.get(body?.data?.relationships?.reviewSubmission?.data?.id);
      const owner = versionOwner(body?.data?.relationships?.appStoreVersion?.data?.id);
      if (!submission || !owner) return refuse(res, 409, 'ENTITY_ERROR.RELATIONSHIP.INVALID', 'The provided entity includes a relationship with an invalid value', 'The submission or the version is not valid.');
      if (!owner.version.buildId) return refuse(res, 409, 'STATE_ERROR.ENTITY_STATE_INVALID', 'appStoreVersions is not in valid state.', 'You must choose a build before you submit the version for review.');
      submission.items.push(owner.version.id);
      serial += 1;
      res.writeHead(201).end(JSON.stringify({ data: resource('reviewSubmissionItems', `item-${serial}`, { state: 'READY_FOR_REVIEW' }, null, base) }));
      return;
    }
    if (call.kind === 'submit') {
      const submission = submissions.get(call.submissionId);
      if (!submission) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'reviewSubmissions' with id '${call.submissionId}'`);
      if (body?.data?.attributes?.submitted !== true || submission.items.length === 0) {
        return refuse(res, 409, 'STATE_ERROR', 'The request cannot be fulfilled because of the state of another resource.', 'A review submission needs at least one item.');
      }
      for (const id of submission.items) versionOwner(id).version.state = 'WAITING_FOR_REVIEW';
      submission.state = 'WAITING_FOR_REVIEW';
      res.end(JSON.stringify({ data: resource('reviewSubmissions', call.submissionId, { platform: 'IOS', state: 'WAITING_FOR_REVIEW', submittedDate: new Date().toISOString() }, null, base) }));
    }
  }

  function addBuild(appId, { id, number, version, uploadedDate = new Date().toISOString(), processingState = 'VALID' }) {
    const listing = current.get(String(appId));
    if (!listing) throw new Error(`no listing for app ${appId}`);
    if (typeof id !== 'string' || id === '') throw new Error('a build needs an id');
    (listing.builds ??= []).push({ id, number: String(number ?? '1'), version: String(version ?? '1.0'), uploadedDate, processingState });
  }

  return { route, answer, addBuild, writes };
}

// MARK: analytics reports
// Each app may have report requests ({ id, accessType, stoppedDueToInactivity });
// POST /v1/analyticsReportRequests makes an ONGOING one when the key's role is
// "admin" (setRole(appId, "member") makes it a 403, as for a key without the
// Admin role). Every active request lists the two standard reports
// "{requestId}-engagement" and "{requestId}-downloads"; their daily instances
// are the app's, added with addInstance(appId, kind, { processingDate, rows }),
// where rows are objects in Apple's column names (Date, App Apple Identifier,
// Event or Download Type, Source Type, Device, Territory, Counts). An instance
// with `damaged: true` serves a file whose checksum does not match.
export const ENGAGEMENT_COLUMNS = ['Date', 'App Name', 'App Apple Identifier', 'Event', 'Page Type', 'Source Type', 'Engagement Type', 'Device', 'Platform Version', 'Territory', 'Counts', 'Unique Counts'];
export const DOWNLOAD_COLUMNS = ['Date', 'App Name', 'App Apple Identifier', 'Download Type', 'App Version', 'Device', 'Platform Version', 'Source Type', 'Source Info', 'Campaign', 'Page Type', 'Page Title', 'Pre-Order', 'Territory', 'Counts'];
const REPORT_NAMES = { engagement: ['App Store Discovery and Engagement Standard', 'APP_STORE_ENGAGEMENT'], downloads: ['App Downloads Standard', 'COMMERCE'] };
// Instances per page, small so that paging is exercised.
const INSTANCE_PAGE = 25;

function analyticsEndpoints(base, localUrl) {
  const apps = new Map();
  const requests = [];
  const fileRequests = [];
  let serial = 0;
  const app = (appId) => {
    const id = String(appId);
    if (!apps.has(id)) apps.set(id, { role: 'admin', requests: [], instances: { engagement: [], downloads: [] } });
    return apps.get(id);
  };
  const refuse = (res, status, code, title, detail) => res.writeHead(status).end(JSON.stringify({ errors: [{ id: randomUUID(), status: String(status), code, title, detail }] }));
  const ownerOfRequest = (requestId) => [...apps].find(([, a]) => a.requests.some((r) => r.id === requestId && !r.stoppedDueToInactivity));
  const ownerOfInstance = (instanceId) => {
    for (const [appId, a] of apps) {
      for (const kind of Object.keys(a.instances)) {
        const instance = a.instances[kind].find((i) => i.id === instanceId);
        if (instance) return { appId, kind, instance };
      }
    }
    return null;
  };
  function tsv(kind, rows) {
    const columns = kind === 'engagement' ? ENGAGEMENT_COLUMNS : DOWNLOAD_COLUMNS;
    return [columns.join('\t'), ...rows.map((row) => columns.map((c) => String(row[c] ?? '')).join('\t'))].join('\n') + '\n';
  }

  function addInstance(appId, kind, { processingDate, rows = [], damaged = false, id }) {
    if (!REPORT_NAMES[kind]) throw new Error(`unknown report ${kind}`);
    if (!/^\d{4}-\d{2}-\d{2}$/.test(processingDate)) throw new Error('processingDate must be YYYY-MM-DD');
    serial += 1;
    const instance = { id: id ?? `ari-${kind}-${processingDate}-${serial}`, processingDate, rows, damaged };
    app(appId).instances[kind].push(instance);
    return instance.id;
  }

  function packedOf({ kind, instance }) {
    instance.packed ??= gzipSync(tsv(kind, instance.rows));
    return instance.packed;
  }

  function route(method, path, url) {
    let m = /^\/v1\/apps\/([^/]+)\/analyticsReportRequests$/.exec(path);
    if (method === 'GET' && m) return { kind: 'requests', appId: m[1] };
    if (method === 'POST' && path === '/v1/analyticsReportRequests') return { kind: 'create' };
    m = /^\/v1\/analyticsReportRequests\/([^/]+)\/reports$/.exec(path);
    if (method === 'GET' && m) return { kind: 'reports', requestId: m[1] };
    m = /^\/v1\/analyticsReports\/([^/]+)-(engagement|downloads)\/instances$/.exec(path);
    if (method === 'GET' && m) return { kind: 'instances', requestId: m[1], report: m[2], query: new URL(url, base).searchParams };
    m = /^\/v1\/analyticsReportInstances\/([^/]+)\/segments$/.exec(path);
    if (method === 'GET' && m) return { kind: 'segments', instanceId: m[1] };
    return null;
  }

  async function answer(call, req, res) {
    requests.push({ method: req.method, url: req.url });
    if (call.kind === 'requests') {
      const list = apps.get(call.appId)?.requests ?? [];
      res.end(JSON.stringify(page(list.map((r) => resource('analyticsReportRequests', r.id, { accessType: r.accessType, stoppedDueToInactivity: r.stoppedDueToInactivity }, null, base)), base, req.url)));
      return;
    }
    if (call.kind === 'create') {
      const body = await readJson(req);
      const appId = String(body?.data?.relationships?.app?.data?.id ?? '');
      const accessType = body?.data?.attributes?.accessType;
      if (body?.data?.type !== 'analyticsReportRequests' || !['ONGOING', 'ONE_TIME_SNAPSHOT'].includes(accessType) || !/^[1-9][0-9]*$/.test(appId)) {
        return refuse(res, 409, 'ENTITY_ERROR', 'The request entity is not valid for this resource.', 'The request entity is not valid for this resource.');
      }
      const a = app(appId);
      if (a.role !== 'admin') return refuse(res, 403, ERRORS.role[1], ERRORS.role[2], ERRORS.role[3]);
      if (a.requests.some((r) => r.accessType === accessType && !r.stoppedDueToInactivity)) {
        return refuse(res, 409, 'ENTITY_ERROR', 'The request entity is not valid for this resource.', 'You already have such an entity');
      }
      serial += 1;
      const created = { id: `arr-${appId}-${serial}`, accessType, stoppedDueToInactivity: false };
      a.requests.push(created);
      res.writeHead(201).end(JSON.stringify({ data: resource('analyticsReportRequests', created.id, { accessType, stoppedDueToInactivity: false }, null, base) }));
      return;
    }
    if (call.kind === 'reports') {
      if (!ownerOfRequest(call.requestId)) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'analyticsReportRequests' with id '${call.requestId}'`);
      res.end(JSON.stringify(page(Object.entries(REPORT_NAMES).map(([kind, [name, category]]) => resource('analyticsReports', `${call.requestId}-${kind}`, { name, category }, null, base)), base, req.url)));
      return;
    }
    if (call.kind === 'instances') {
      const owner = ownerOfRequest(call.requestId);
      if (!owner) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'analyticsReports' with id '${call.requestId}-${call.report}'`);
      const granularity = call.query.get('filter[granularity]');
      const all = owner[1].instances[call.report].filter((i) => !granularity || granularity === 'DAILY');
      const from = Number(call.query.get('cursor') ?? 0);
      const slice = all.slice(from, from + INSTANCE_PAGE);
      const body = page(slice.map((i) => resource('analyticsReportInstances', i.id, { granularity: 'DAILY', processingDate: i.processingDate }, null, base)), base, req.url);
      if (from + INSTANCE_PAGE < all.length) {
        const next = new URL(req.url, base);
        next.searchParams.set('cursor', String(from + INSTANCE_PAGE));
        body.links.next = next.toString();
      }
      res.end(JSON.stringify(body));
      return;
    }
    if (call.kind === 'segments') {
      const owner = ownerOfInstance(call.instanceId);
      if (!owner) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'analyticsReportInstances' with id '${call.instanceId}'`);
      const packed = packedOf(owner);
      const checksum = owner.instance.damaged ? '0'.repeat(32) : createHash('md5').update(packed).digest('hex');
      res.end(JSON.stringify(page([resource('analyticsReportSegments', `${call.instanceId}-1`, { checksum, sizeInBytes: packed.length, url: `${localUrl()}/_analytics/files/${call.instanceId}.gz` }, null, base)], base, req.url)));
    }
  }

  function file(path, req, res) {
    fileRequests.push({ url: req.url, authorization: req.headers.authorization ?? null });
    // A signed link refuses a second credential, as file stores do.
    if (req.headers.authorization) return res.writeHead(400).end('Only one auth mechanism allowed');
    const owner = ownerOfInstance(decodeURIComponent(path.slice('/_analytics/files/'.length).replace(/\.gz$/, '')));
    if (!owner) return res.writeHead(404).end('NoSuchKey');
    res.writeHead(200, { 'content-type': 'application/octet-stream' }).end(packedOf(owner));
  }

  return {
    route,
    answer,
    file,
    requests,
    fileRequests,
    setRole(appId, role) {
      app(appId).role = role;
    },
    // An ongoing request made earlier, as if enabled in a former session.
    enable(appId) {
      serial += 1;
      const created = { id: `arr-${appId}-${serial}`, accessType: 'ONGOING', stoppedDueToInactivity: false };
      app(appId).requests.push(created);
      return created.id;
    },
    stop(appId) {
      for (const r of app(appId).requests) r.stoppedDueToInactivity = true;
    },
    // Instances of both reports for `count` days from `start` (none of the
    // downloads report on the days in `skipDownloads`), with figures from
    // reportRows; the ids of the instances made.
    addDays(appId, start, count, { skipDownloads = [] } = {}) {
      const ids = [];
      for (let i = 0; i < count; i += 1) {
        const day = new Date(Date.parse(`${start}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10);
        const rows = reportRows(appId, day, i);
        ids.push(addInstance(appId, 'engagement', { processingDate: day, rows: rows.engagement }));
        if (!skipDownloads.includes(day)) ids.push(addInstance(appId, 'downloads', { processingDate: day, rows: rows.downloads }));
      }
      return ids;
    },
    addInstance,
  };
}

// One day of both reports for an app in two territories, two sources and one
// device: impressions 100 + i and page views 40 per row; 10 first-time
// downloads and 2 redownloads per row, plus rows the engine must leave out
// (another app, an update, a tap).
export function reportRows(appId, day, i = 0) {
  const engagement = [];
  const downloads = [];
  for (const territory of ['US', 'GB']) {
    for (const source of ['App Store search', 'Web referrer']) {
      const common = { Date: day, 'App Name': 'Pulse', 'App Apple Identifier': String(appId), 'Source Type': source, Device: 'iPhone', 'Platform Version': 'iOS 18', Territory: territory };
      engagement.push({ ...common, Event: 'Impression', 'Page Type': 'Search', 'Engagement Type': '', Counts: String(100 + i), 'Unique Counts': '50' });
      engagement.push({ ...common, Event: 'Page view', 'Page Type': 'Product page', 'Engagement Type': '', Counts: '40', 'Unique Counts': '30' });
      engagement.push({ ...common, Event: 'Tap', 'Page Type': 'Search', Counts: '7' });
      downloads.push({ ...common, 'Download Type': 'First-time download', 'App Version': '2.3', Counts: '10' });
      downloads.push({ ...common, 'Download Type': 'Redownload', 'App Version': '2.3', Counts: '2' });
      downloads.push({ ...common, 'Download Type': 'Auto-update', 'App Version': '2.3', Counts: '30' });
    }
  }
  engagement.push({ Date: day, 'App Apple Identifier': '999', Event: 'Page view', 'Source Type': 'App Store search', Device: 'iPhone', Territory: 'US', Counts: '5000' });
  return { engagement, downloads };
}

// MARK: customer reviews and replies
// Reviews by app id, each in Apple's attribute names plus its reply:
//   { id, rating, title, body, reviewerNickname, createdDate, territory ("USA"),
//     response: { id, responseBody, lastModifiedDate, state } | null }
// GET /v1/apps/{id}/customerReviews pages them (limit, cursor, sort by createdDate
// or rating, filter[territory], exists[publishedResponse], include=response);
// GET /v1/customerReviews/{id} reads one; POST /v1/customerReviewResponses sends a
// reply, replacing the one there, and DELETE /v1/customerReviewResponses/{id}
// removes it. setReplyFault() makes the next reply write fail, hang or answer a
// server error; setReply() changes a reply as a person in App Store Connect would.
export function defaultReviews() {
  return {
    100000001: [
      { id: 'rev-0001', rating: 1, title: 'Crashes on start', body: 'Since 2.3 the app crashes every time I open it.', reviewerNickname: 'runner42', createdDate: '2026-03-01T09:15:00-08:00', territory: 'USA', response: null },
      { id: 'rev-0002', rating: 5, title: 'Love the weekly goals', body: 'Weekly goals keep me going. Please add sleep tracking!', reviewerNickname: 'sam', createdDate: '2026-02-27T18:40:00-08:00', territory: 'USA', response: null },
      { id: 'rev-0003', rating: 2, title: 'Sync lost my runs', body: 'My runs from last week disappeared after the sync.', reviewerNickname: 'kai', createdDate: '2026-02-20T07:05:00-08:00', territory: 'USA',
        response: { id: 'response-0003', responseBody: 'Sorry about that! Please write to support@example.com and we will restore them.', lastModifiedDate: '2026-02-21T10:00:00-08:00', state: 'PUBLISHED' } },
      { id: 'rev-0004', rating: 4, title: 'Gut', body: 'Schöne App, aber der Puls ist manchmal ungenau.', reviewerNickname: 'jonas', createdDate: '2026-02-18T12:00:00+01:00', territory: 'DEU', response: null },
    ],
  };
}

const REPLY_FAULTS = new Set(['fail', 'hang', 'error']);

function reviewEndpoints(base, { noteWrite, hung, initial }) {
  const byApp = new Map(Object.entries(clone(initial)));
  const faults = [];
  let serial = 0;
  const refuse = (res, status, code, title, detail) => res.writeHead(status).end(JSON.stringify({ errors: [{ id: randomUUID(), status: String(status), code, title, detail }] }));
  const find = (reviewId) => {
    for (const [appId, list] of byApp) {
      const review = list.find((r) => r.id === reviewId);
      if (review) return { appId, review };
    }
    return null;
  };
  const responseResource = (reviewId, response) => resource('customerReviewResponses', response.id,
    { responseBody: response.responseBody, lastModifiedDate: response.lastModifiedDate, state: response.state },
    { review: { data: { type: 'customerReviews', id: reviewId } } }, base);
  const reviewResource = (review, included) => resource('customerReviews', review.id,
    { rating: review.rating, title: review.title ?? null, body: review.body ?? null, reviewerNickname: review.reviewerNickname ?? null, createdDate: review.createdDate, territory: review.territory },
    { response: included ? { data: review.response ? { type: 'customerReviewResponses', id: review.response.id } : null, links: { related: `${base}/v1/customerReviews/${review.id}/response` } }
      : { links: { related: `${base}/v1/customerReviews/${review.id}/response` } } }, base);

  function route(method, path, url) {
    let m = /^\/v1\/apps\/([^/]+)\/customerReviews$/.exec(path);
    if (method === 'GET' && m) return { kind: 'list', appId: m[1], query: new URL(url, base).searchParams };
    m = /^\/v1\/customerReviews\/([^/]+)$/.exec(path);
    if (method === 'GET' && m) return { kind: 'one', reviewId: decodeURIComponent(m[1]), query: new URL(url, base).searchParams };
    if (method === 'POST' && path === '/v1/customerReviewResponses') return { kind: 'reply' };
    m = /^\/v1\/customerReviewResponses\/([^/]+)$/.exec(path);
    if (method === 'DELETE' && m) return { kind: 'delete', responseId: decodeURIComponent(m[1]) };
    return null;
  }

  // A fault for the next reply write, taken once.
  function faultFor(write) {
    const index = faults.findIndex((f) => f.on === write);
    return index >= 0 ? faults.splice(index, 1)[0] : null;
  }

  function finish(res, fault, record, status, answer) {
    if (fault?.kind === 'error') {
      record.outcome = fault.applied === false ? 'server error' : 'server error after writing';
      noteWrite(record);
      const [code, errorCode, title, detail] = ERRORS.serverError;
      res.writeHead(500).end(JSON.stringify({ errors: [{ id: randomUUID(), status: code, code: errorCode, title, detail }] }));
      return;
    }
    if (fault?.kind === 'hang') {
      record.outcome = fault.applied === false ? 'hung' : 'hung after writing';
      hung.push({ res, answer, status });
      noteWrite(record);
      return;
    }
    noteWrite(record);
    if (answer === null) res.writeHead(status).end();
    else res.writeHead(status).end(answer);
  }

  async function answer(call, req, res) {
    if (call.kind === 'list') {
      if (!byApp.has(call.appId)) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'apps' with id '${call.appId}'`);
      const q = call.query;
      const limit = Number(q.get('limit') ?? 50);
      if (!Number.isInteger(limit) || limit < 1 || limit > 200) return refuse(res, 400, 'PARAMETER_ERROR.INVALID', 'A parameter has an invalid value', `'${q.get('limit')}' is not a valid value for 'limit'. The maximum is 200.`);
      let list = [...byApp.get(call.appId)];
      const territories = q.get('filter[territory]')?.split(',');
      if (territories) list = list.filter((r) => territories.includes(r.territory));
      const answered = q.get('exists[publishedResponse]');
      if (answered !== null) list = list.filter((r) => Boolean(r.response) === (answered === 'true'));
      const sort = q.get('sort') ?? '-createdDate';
      const key = sort.replace(/^-/, '');
      if (!['createdDate', 'rating'].includes(key)) return refuse(res, 400, 'PARAMETER_ERROR.INVALID', 'A parameter has an invalid value', `'${sort}' is not a valid value for 'sort'.`);
      const value = (r) => (key === 'rating' ? r.rating : Date.parse(r.createdDate));
      list.sort((a, b) => (sort.startsWith('-') ? value(b) - value(a) : value(a) - value(b)));
      const from = Number(q.get('cursor') ?? 0);
      const slice = list.slice(from, from + limit);
      const included = (q.get('include') ?? '').split(',').includes('response');
      const body = page(slice.map((r) => reviewResource(r, included)), base, req.url);
      body.meta.paging = { total: list.length, limit };
      if (included) body.included = slice.filter((r) => r.response).map((r) => responseResource(r.id, r.response));
      if (from + limit < list.length) {
        const next = new URL(req.url, base);
        next.searchParams.set('cursor', String(from + limit));
        body.links.next = next.toString();
      }
      res.end(JSON.stringify(body));
      return;
    }
    if (call.kind === 'one') {
      const found = find(call.reviewId);
      if (!found) return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'customerReviews' with id '${call.reviewId}'`);
      const included = (call.query.get('include') ?? '').split(',').includes('response');
      const body = { data: reviewResource(found.review, included), links: { self: `${base}${req.url}` } };
      if (included && found.review.response) body.included = [responseResource(found.review.id, found.review.response)];
      res.end(JSON.stringify(body));
      return;
    }
    if (call.kind === 'reply') {
      const body = await readJson(req);
      const reviewId = body?.data?.relationships?.review?.data?.id;
      const text = body?.data?.attributes?.responseBody;
      const found = typeof reviewId === 'string' ? find(reviewId) : null;
      const record = { method: 'POST', path: req.url, app_id: found?.appId ?? '', review_id: reviewId ?? null, attributes: clone(body?.data?.attributes) ?? null, outcome: 'written' };
      const invalid = (status, code, title, detail) => {
        record.outcome = 'refused';
        noteWrite(record);
        refuse(res, status, code, title, detail);
      };
      if (body?.data?.type !== 'customerReviewResponses' || body?.data?.relationships?.review?.data?.type !== 'customerReviews') {
        return invalid(409, 'ENTITY_ERROR', 'The request entity is not valid for this resource.', 'The request entity is not valid for this resource.');
      }
      if (!found) return invalid(409, 'ENTITY_ERROR.RELATIONSHIP.INVALID', 'The provided entity includes a relationship with an invalid value', `'${reviewId}' is not a valid id for this relationship.`);
      if (typeof text !== 'string' || text.trim() === '') return invalid(409, 'ENTITY_ERROR.ATTRIBUTE.REQUIRED', 'The provided entity is missing a required attribute', "You must provide a value for the attribute 'responseBody' with this request");
      if ([...text].length > 5970) return invalid(409, 'ENTITY_ERROR.ATTRIBUTE.INVALID.TOO_LONG', 'An attribute value is too long.', "The value of 'responseBody' is longer than 5970 characters.");
      const fault = faultFor('reply');
      if (fault?.kind === 'fail') return invalid(409, 'ENTITY_ERROR.ATTRIBUTE.INVALID', 'An attribute value is invalid.', fault.detail ?? 'The response was not accepted.');
      serial += 1;
      const response = { id: `response-new-${serial}`, responseBody: text, lastModifiedDate: new Date().toISOString(), state: 'PENDING_PUBLISH' };
      if (!((fault?.kind === 'hang' || fault?.kind === 'error') && fault.applied === false)) found.review.response = response;
      finish(res, fault, record, 201, JSON.stringify({ data: responseResource(found.review.id, response), links: { self: `${base}/v1/customerReviewResponses/${response.id}` } }));
      return;
    }
    // delete
    let owner = null;
    for (const [appId, list] of byApp) {
      const review = list.find((r) => r.response?.id === call.responseId);
      if (review) owner = { appId, review };
    }
    const record = { method: 'DELETE', path: req.url, app_id: owner?.appId ?? '', review_id: owner?.review.id ?? null, attributes: null, outcome: 'deleted' };
    if (!owner) {
      record.outcome = 'refused';
      noteWrite(record);
      return refuse(res, 404, 'NOT_FOUND', 'The specified resource does not exist', `There is no resource of type 'customerReviewResponses' with id '${call.responseId}'`);
    }
    const fault = faultFor('delete');
    if (fault?.kind === 'fail') {
      record.outcome = 'failed';
      noteWrite(record);
      return refuse(res, 409, 'STATE_ERROR', 'The request cannot be fulfilled because of the state of another resource.', fault.detail ?? 'The response cannot be deleted now.');
    }
    if (!((fault?.kind === 'hang' || fault?.kind === 'error') && fault.applied === false)) owner.review.response = null;
    finish(res, fault, record, 204, null);
  }

  return {
    route,
    answer,
    setReviews(appId, list) {
      byApp.set(String(appId), clone(list));
    },
    // Sets (text) or removes (null) a review's reply, as a person in App Store Connect would.
    setReply(reviewId, text) {
      const found = find(reviewId);
      if (!found) throw new Error(`no review ${reviewId}`);
      serial += 1;
      found.review.response = text === null ? null : { id: `response-hand-${serial}`, responseBody: text, lastModifiedDate: new Date().toISOString(), state: 'PUBLISHED' };
    },
    removeReview(reviewId) {
      for (const list of byApp.values()) {
        const at = list.findIndex((r) => r.id === reviewId);
        if (at >= 0) list.splice(at, 1);
      }
    },
    review(reviewId) {
      return clone(find(reviewId)?.review);
    },
    // The next reply write ("reply" for a POST, "delete" for a DELETE): "fail" answers
    // a 409, "hang" holds the answer until releaseHung(), "error" answers a 500; with
    // `applied: false` a hang or error drops the write too.
    setFault({ on = 'reply', kind, applied, detail }) {
      if (!REPLY_FAULTS.has(kind)) throw new Error(`unknown reply fault ${kind}`);
      if (!['reply', 'delete'].includes(on)) throw new Error(`unknown reply write ${on}`);
      faults.push({ on, kind, applied, detail });
    },
  };
}
