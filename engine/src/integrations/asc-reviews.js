// Customer reviews of the user's apps in App Store Connect, and the public
// replies to them: reading reviews with their reply, sending a reply (which
// replaces the one there) and deleting one.
import { setTimeout as sleep } from 'node:timers/promises';
import { ToolError } from '../errors.js';
import { isConfigured } from './credentials.js';
import { ascRequest, dataList, errorsOf, failureOf, getJson } from './asc.js';
import { countryOfTerritory } from './territories.js';

const sleepFor = (ms, signal) => sleep(ms, undefined, { signal });

// App Store Connect's limit on a reply's length, in characters.
export const REPLY_MAX = 5970;
// Reviews per page App Store Connect hands out at most.
const PAGE_MAX = 200;

export function notConnected(what) {
  return new ToolError('AUTHENTICATION_REQUIRED', `App Store Connect isn't connected, so Orvane can't ${what}. Connect it in Integrations.`,
    { hint: 'Add your App Store Connect key in Integrations.' });
}

function requireConnect(config, what) {
  if (!isConfigured(config.env, 'asc')) throw notConnected(what);
}

function text(value) {
  return typeof value === 'string' ? value : null;
}

function responseOf(item) {
  if (!item || typeof item.id !== 'string') return null;
  const attributes = item.attributes ?? {};
  return {
    id: item.id,
    text: text(attributes.responseBody) ?? '',
    state: text(attributes.state),
    date: text(attributes.lastModifiedDate),
  };
}

// One review as the engine hands it on; `responses` holds the included replies by id.
function reviewOf(item, responses) {
  const attributes = item.attributes ?? {};
  const replyId = item.relationships?.response?.data?.id;
  const territory = text(attributes.territory);
  return {
    id: item.id,
    rating: Number.isInteger(attributes.rating) ? attributes.rating : 0,
    title: text(attributes.title) ?? '',
    body: text(attributes.body) ?? '',
    author: text(attributes.reviewerNickname),
    date: text(attributes.createdDate),
    territory,
    country: territory ? countryOfTerritory(territory) ?? null : null,
    response: typeof replyId === 'string' ? responses.get(replyId) ?? { id: replyId, text: '', state: null, date: null } : null,
  };
}

function includedResponses(body) {
  const map = new Map();
  for (const item of Array.isArray(body?.included) ? body.included : []) {
    if (item?.type === 'customerReviewResponses') {
      const response = responseOf(item);
      if (response) map.set(response.id, response);
    }
  }
  return map;
}

const REVIEW_FIELDS = 'fields[customerReviews]=rating,title,body,reviewerNickname,createdDate,territory,response'
  + '&fields[customerReviewResponses]=responseBody,lastModifiedDate,state&include=response';

// The next page's address on App Store Connect's own host: only its path and
// query are used, so the token goes nowhere else.
function nextPage(body) {
  const next = body?.links?.next;
  if (typeof next !== 'string') return null;
  try {
    const url = new URL(next);
    return url.pathname.startsWith('/v1/') ? `${url.pathname}${url.search}` : null;
  } catch {
    return null;
  }
}

// The app's reviews, newest first unless `sort` says otherwise, in one
// territory when given, at most `limit`.
export async function readCustomerReviews(config, appId, { territory, limit, sort = '-createdDate', unanswered = false, signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, 'read your reviews');
  const options = { signal, fetchImpl, wait, now };
  const missing = `App ${appId} isn't in your App Store Connect account.`;
  let query = `limit=${Math.min(PAGE_MAX, limit)}&sort=${encodeURIComponent(sort)}&${REVIEW_FIELDS}`;
  if (territory) query += `&filter[territory]=${encodeURIComponent(territory)}`;
  if (unanswered) query += '&exists[publishedResponse]=false';
  let pathAndQuery = `/v1/apps/${encodeURIComponent(String(appId))}/customerReviews?${query}`;
  const reviews = [];
  let pages = 0;
  let cut = false;
  while (pathAndQuery && reviews.length < limit) {
    const body = await getJson(config, pathAndQuery, missing, options);
    pages += 1;
    const responses = includedResponses(body);
    const items = dataList(body);
    for (let i = 0; i < items.length; i += 1) {
      reviews.push(reviewOf(items[i], responses));
      if (reviews.length >= limit) {
        cut = i < items.length - 1;
        break;
      }
    }
    pathAndQuery = nextPage(body);
  }
  return { reviews, pages, more: cut || Boolean(pathAndQuery) };
}

// One review with its reply; RESOURCE_NOT_FOUND once it is gone.
export async function readCustomerReview(config, reviewId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, 'read the review');
  const body = await getJson(config, `/v1/customerReviews/${encodeURIComponent(reviewId)}?${REVIEW_FIELDS}`,
    `App Store Connect has no review with the id "${String(reviewId).slice(0, 80)}" (it may have been removed).`, { signal, fetchImpl, wait, now });
  if (!body?.data || typeof body.data.id !== 'string') throw new ToolError('SERVICE_UNAVAILABLE', "App Store Connect sent an answer Orvane couldn't read. Try again later.");
  return reviewOf(body.data, includedResponses(body));
}

function serverError() {
  const unknown = new ToolError('WRITE_OUTCOME_UNKNOWN', "App Store Connect answered with a server error, so Orvane can't tell yet whether the reply was saved.");
  unknown.answered = true;
  return unknown;
}

async function refusal(response) {
  const detail = (await errorsOf(response)).map((e) => e.detail ?? e.title).filter((t) => typeof t === 'string').join(' ').slice(0, 300);
  return new ToolError('VALIDATION_FAILED', `App Store Connect refused the reply${detail ? `: ${detail}` : '.'}`);
}

// Sends the reply to the review, replacing any reply there. A write is never
// sent twice blindly: a server error (`answered`) or no answer in time is an
// unknown outcome for the caller to read back.
export async function sendReviewResponse(config, reviewId, responseBody, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, 'reply to reviews');
  const response = await ascRequest(config, '/v1/customerReviewResponses', {
    signal, fetchImpl, wait, now,
    method: 'POST',
    body: { data: { type: 'customerReviewResponses', attributes: { responseBody }, relationships: { review: { data: { type: 'customerReviews', id: reviewId } } } } },
    timeoutMs: config.ascWriteTimeoutMs ?? config.storeTimeoutMs,
  });
  if (response.status === 200 || response.status === 201) {
    const body = await response.json().catch(() => null);
    return responseOf(body?.data) ?? { id: null, text: responseBody, state: null, date: null };
  }
  if (response.status === 409 || response.status === 422) throw await refusal(response);
  if (response.status >= 500) {
    await response.body?.cancel().catch(() => {});
    throw serverError();
  }
  throw await failureOf(response, 'App Store Connect no longer has this review (it may have been removed).', 'reply to reviews');
}

// Deletes a reply; "gone" when App Store Connect no longer had it.
export async function deleteReviewResponse(config, responseId, { signal, fetchImpl = globalThis.fetch, wait = sleepFor, now = Date.now } = {}) {
  requireConnect(config, 'change your replies');
  const response = await ascRequest(config, `/v1/customerReviewResponses/${encodeURIComponent(responseId)}`, {
    signal, fetchImpl, wait, now, method: 'DELETE', timeoutMs: config.ascWriteTimeoutMs ?? config.storeTimeoutMs,
  });
  const done = [200, 204, 404].includes(response.status) || response.status >= 500;
  if (done) await response.body?.cancel().catch(() => {});
  if (response.status === 204 || response.status === 200) return 'deleted';
  if (response.status === 404) return 'gone';
  if (response.status >= 500) throw serverError();
  if (response.status === 409 || response.status === 422) throw await refusal(response);
  throw await failureOf(response, '', 'change your replies');
}
