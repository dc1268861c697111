#!/usr/bin/env node
// The App Store Connect stand-in of fake-connect.js as a program of its own,
// for tests written in other languages.
//
//   node engine/test/helpers/fake-connect-server.mjs PUBLIC_KEY.pem [LISTINGS.json]
//
// PUBLIC_KEY.pem: the PEM file of the key that checks the engine's tokens (the
//   public key, or the private key it belongs to).
// LISTINGS.json: optional; an object from app id (text) to listing, in the form
//   of defaultListings() in fake-connect.js. Without it app 100000001 has an
//   English and a German listing.
//
// It listens on 127.0.0.1 on a free port and prints one line on standard
// output, `ready http://127.0.0.1:PORT`, then serves until its standard input
// closes (keep it a pipe) or it is killed. Point the engine at it with
// ASO_ASC_BASE_URL.
//
// Besides the reads and PATCH writes of the listing it takes new languages:
// POST /v1/appInfoLocalizations (a name is required) and
// /v1/appStoreVersionLocalizations add a locale to an editable entry, DELETE
// of a localization id ("{entryId}-{locale}") removes it again.
//
// Control endpoints (no token needed), each answering {"ok": true, ...}:
//   POST /_control/listing   {"app_id": "100000001", "listing": {...}}
//       replaces the app's whole listing ("listing": null removes it);
//                            {"app_id": "100000001", "fields": {"subtitle": "New"}, "locale": "en-US", "target": "live"}
//       changes single fields (Apple's attribute names: name, subtitle,
//       keywords, description, promotionalText, whatsNew, ...) of the live
//       entries, or of the editable ones with "target": "editable"; the locale
//       defaults to the primary one.
//   POST /_control/script    {"app_id": "100000001", "answers": ["serverError", "ok"]}
//       the answers of the app's next requests in turn: "ok", "unauthorized",
//       "notFound", "agreement", "accessUnavailable", "role", "rateLimited",
//       "serverError"; the last one repeats.
//   POST /_control/fault     {"app_id": "100000001", "field": "keywords", "kind": "fail"}
//       the next write of that attribute (Apple's name) for the app: "fail"
//       answers a 409 and changes nothing; "hang" takes the value but never
//       answers (with "applied": false it drops the value too) until
//       /_control/release; "differ" stores "value" (default: the value sent
//       plus a space) so that a read-back differs; "error" takes the value
//       (with "applied": false drops it) and answers a 500; "ok" takes it as
//       usual. With "fail_reads": n the app's next n reads after that write
//       answer a 500 (a listing read asks up to three times). Each fault is
//       used once.
//   POST /_control/state     {"app_id": "100000001", "state": "WAITING_FOR_REVIEW", "id": "v-draft"}
//       puts the entry (version or app info) with that id in that state; without
//       "id", every editable entry of the app. A version that is not editable
//       takes only promotionalText; an app info that is not editable takes nothing.
//   POST /_control/build     {"app_id": "100000001", "build": {"id": "b-45", "number": "45", "version": "2.4"}}
//       adds an upload that Apple has processed (optional "uploadedDate",
//       "processingState"), as Xcode's upload would
//   POST /_control/release   {} answers every write held by a "hang" fault;
//       {"drop": true} closes their connections without an answer
//   POST /_control/reports   {"app_id": "100000001", "enable": true}
//       analytics reports: "enable" makes an ongoing report request (as if enabled
//       before); "role": "member" makes enabling answer 403 (no Admin role);
//       "stop": true stops the app's requests; "instance": {"kind": "engagement" |
//       "downloads", "processingDate": "2025-03-01", "rows": [{Apple's columns}],
//       "damaged": false} adds one daily instance; "days": {"start": "2025-03-01",
//       "count": 30, "skip_downloads": ["2025-03-05"]} adds generated instances of
//       both reports for each day (see addReportDays in fake-connect.js)
//   POST /_control/reviews   {"app_id": "100000001", "reviews": [{"id", "rating", "title", "body",
//       "reviewerNickname", "createdDate", "territory": "USA", "response": null}]}
//       replaces the app's customer reviews (Apple's attribute names; "response" is
//       {"id", "responseBody", "lastModifiedDate", "state"} or null). Without it app
//       100000001 has four reviews (rev-0001 … rev-0004, rev-0003 answered).
//   POST /_control/reply     {"review_id": "rev-0002", "text": "Thanks!"}
//       sets (or with "text": null removes) a review's reply, as a person in App
//       Store Connect would
//   POST /_control/reply_fault {"on": "reply" | "delete", "kind": "fail" | "hang" | "error"}
//       the next reply sent (POST) or deleted: "fail" answers a 409 (optional
//       "detail"), "hang" waits for /_control/release, "error" answers a 500; with
//       "applied": false a hang or error drops the write too
//   GET  /_control/review?review_id=rev-0001  the review and its reply as now held
//   GET  /_control/listing?app_id=100000001   the app's listing as now held
//   GET  /_control/requests  {"requests": [{"url", "kid"}...]}, every API request so far
//   GET  /_control/writes    {"writes": [{"path", "app_id", "locale", "attributes", "outcome"}...]},
//       every write so far; outcome "written", "refused", "failed", "hung",
//       "hung after writing", "server error" or "server error after writing"
import fs from 'node:fs';
import { createPublicKey } from 'node:crypto';
import { startFakeConnect, defaultListings } from './fake-connect.js';
import { runAsProcess, reply, readBody } from './fake-process.mjs';

function fail(message) {
  process.stderr.write(`fake-connect-server: ${message}\n`);
  process.exit(2);
}

const [keyPath, listingsPath] = process.argv.slice(2);
if (!keyPath) fail('usage: fake-connect-server.mjs PUBLIC_KEY.pem [LISTINGS.json]');

let publicKey;
try {
  publicKey = createPublicKey(fs.readFileSync(keyPath, 'utf8'));
} catch (err) {
  fail(`cannot read the key ${keyPath}: ${err.message}`);
}

let listings = defaultListings();
if (listingsPath) {
  try {
    listings = JSON.parse(fs.readFileSync(listingsPath, 'utf8'));
  } catch (err) {
    fail(`cannot read the listings ${listingsPath}: ${err.message}`);
  }
}

const fake = await startFakeConnect(publicKey, { listings });

async function control(req, res, path) {
  const url = new URL(req.url, 'http://127.0.0.1');
  try {
    if (req.method === 'GET' && path === '/_control/requests') {
      return reply(res, 200, { ok: true, requests: fake.seen.map((s) => ({ url: s.url, kid: s.kid })) });
    }
    if (req.method === 'GET' && path === '/_control/listing') {
      return reply(res, 200, { ok: true, listing: fake.listing(url.searchParams.get('app_id') ?? '') ?? null });
    }
    if (req.method === 'GET' && path === '/_control/writes') {
      return reply(res, 200, { ok: true, writes: fake.writes });
    }
    if (req.method === 'GET' && path === '/_control/review') {
      return reply(res, 200, { ok: true, review: fake.review(url.searchParams.get('review_id') ?? '') ?? null });
    }
    if (req.method !== 'POST') return reply(res, 405, { ok: false, error: 'use POST' });
    const body = await readBody(req);
    if (path === '/_control/release') {
      fake.releaseHung({ drop: body.drop === true });
      return reply(res, 200, { ok: true });
    }
    if (path === '/_control/reply') {
      fake.setReply(String(body.review_id ?? ''), typeof body.text === 'string' ? body.text : null);
      return reply(res, 200, { ok: true, review: fake.review(String(body.review_id)) });
    }
    if (path === '/_control/reply_fault') {
      fake.setReplyFault({ on: body.on ?? 'reply', kind: String(body.kind ?? ''), applied: body.applied, detail: body.detail });
      return reply(res, 200, { ok: true });
    }
    const appId = String(body.app_id ?? '');
    if (!/^[1-9][0-9]*$/.test(appId)) return reply(res, 400, { ok: false, error: 'app_id must be an app id' });
    if (path === '/_control/listing') {
      if ('listing' in body) fake.setListing(appId, body.listing);
      else if (body.fields && typeof body.fields === 'object') fake.setFields(appId, body.fields, { locale: body.locale, target: body.target });
      else return reply(res, 400, { ok: false, error: 'give "listing" or "fields"' });
      return reply(res, 200, { ok: true, listing: fake.listing(appId) ?? null });
    }
    if (path === '/_control/fault') {
      fake.setFault(appId, { field: String(body.field ?? ''), kind: String(body.kind ?? ''), value: body.value, applied: body.applied, detail: body.detail, failReads: body.fail_reads ?? 0 });
      return reply(res, 200, { ok: true });
    }
    if (path === '/_control/state') {
      if (typeof body.state !== 'string' || body.state === '') return reply(res, 400, { ok: false, error: 'state must be a state name' });
      const moved = fake.setState(appId, body.state, { id: typeof body.id === 'string' ? body.id : undefined });
      return reply(res, 200, { ok: true, moved });
    }
    if (path === '/_control/build') {
      fake.addBuild(appId, body.build ?? {});
      return reply(res, 200, { ok: true });
    }
    if (path === '/_control/reports') {
      const made = {};
      if (body.role !== undefined) fake.setAnalyticsRole(appId, String(body.role));
      if (body.enable === true) made.request_id = fake.enableReports(appId);
      if (body.stop === true) fake.stopReports(appId);
      if (body.instance && typeof body.instance === 'object') {
        made.instance_id = fake.addReportInstance(appId, String(body.instance.kind ?? ''), {
          processingDate: String(body.instance.processingDate ?? ''), rows: Array.isArray(body.instance.rows) ? body.instance.rows : [], damaged: body.instance.damaged === true,
        });
      }
      if (body.days && typeof body.days.start === 'string') made.instances = fake.addReportDays(appId, body.days.start, Number(body.days.count) || 30, { skipDownloads: body.days.skip_downloads ?? [] });
      return reply(res, 200, { ok: true, ...made });
    }
    if (path === '/_control/reviews') {
      if (!Array.isArray(body.reviews)) return reply(res, 400, { ok: false, error: 'reviews must be a list' });
      fake.setReviews(appId, body.reviews);
      return reply(res, 200, { ok: true });
    }
    if (path === '/_control/script') {
      if (!Array.isArray(body.answers) || body.answers.length === 0) return reply(res, 400, { ok: false, error: 'answers must be a non-empty list' });
      fake.setScript(appId, body.answers.map(String));
      return reply(res, 200, { ok: true });
    }
    return reply(res, 404, { ok: false, error: 'no such control' });
  } catch (err) {
    return reply(res, 400, { ok: false, error: String(err.message ?? err) });
  }
}

runAsProcess(fake, control);
