#!/usr/bin/env node
// The Superwall stand-in of fake-superwall.js as a program of its own, for
// tests written in other languages.
//
//   node engine/test/helpers/fake-superwall-server.mjs ORGANIZATION_ID API_KEY [EVENTS.json]
//
// EVENTS.json: optional; an object from Superwall application id (text) to a
//   list of event rows in the form addEvents() takes:
//   [{"day": "2025-03-01", "sandbox": false, "paywall": "annual_offer",
//     "placement": "onboarding", "opened": ["u1", "u2"], "converted": ["u1"]}]
//
// It listens on 127.0.0.1 on a free port and prints one line on standard
// output, `ready http://127.0.0.1:PORT`, then serves until its standard input
// closes (keep it a pipe) or it is killed. Point the engine at it with
// ASO_SUPERWALL_BASE_URL, with ASO_SUPERWALL_ORGANIZATION_ID and
// ASO_SUPERWALL_API_KEY set to the two arguments, and ASO_SUPERWALL_APP_ID /
// ASO_SUPERWALL_APPLICATION_ID naming the mapped App Store app and application.
//
// Control endpoints, each answering {"ok": true, ...}:
//   POST /_control/events  {"application_id": "77", "events": [...]}   adds events
//   POST /_control/events  {"application_id": "77", "sample": {"start": "2025-03-01", "days": 30}}
//       adds generated events (see sampleEvents) of that many days
//   POST /_control/clear   {"application_id": "77"}   removes the application's events
//   POST /_control/fault   {"kind": "serverError", "count": 1}   the next queries fail:
//       "unauthorized", "forbidden", "serverError", "exception" or "drop"
//   GET  /_control/queries {"queries": [{"organization", "sql"}...]}, every query so far
import fs from 'node:fs';
import { startFakeSuperwall, sampleEvents } from './fake-superwall.js';
import { runAsProcess, reply, readBody } from './fake-process.mjs';

function fail(message) {
  process.stderr.write(`fake-superwall-server: ${message}\n`);
  process.exit(2);
}

const [organization, apiKey, eventsPath] = process.argv.slice(2);
if (!organization || !apiKey) fail('usage: fake-superwall-server.mjs ORGANIZATION_ID API_KEY [EVENTS.json]');

const fake = await startFakeSuperwall({ organization, apiKey });
if (eventsPath) {
  try {
    for (const [application, rows] of Object.entries(JSON.parse(fs.readFileSync(eventsPath, 'utf8')))) fake.addEvents(application, rows);
  } catch (err) {
    fail(`cannot read the events ${eventsPath}: ${err.message}`);
  }
}

async function control(req, res, path) {
  try {
    if (req.method === 'GET' && path === '/_control/queries') {
      return reply(res, 200, { ok: true, queries: fake.queries.map(({ organization: org, sql }) => ({ organization: org, sql })) });
    }
    if (req.method !== 'POST') return reply(res, 405, { ok: false, error: 'use POST' });
    const body = await readBody(req);
    if (path === '/_control/fault') {
      fake.setFault(String(body.kind ?? ''), Number.isInteger(body.count) ? body.count : 1);
      return reply(res, 200, { ok: true });
    }
    const application = String(body.application_id ?? '');
    if (!/^[0-9]+$/.test(application)) return reply(res, 400, { ok: false, error: 'application_id must be digits' });
    if (path === '/_control/events') {
      if (Array.isArray(body.events)) fake.addEvents(application, body.events);
      else if (body.sample && typeof body.sample.start === 'string') fake.addEvents(application, sampleEvents(body.sample.start, Number(body.sample.days) || 30, { sandbox: body.sample.sandbox === true }));
      else return reply(res, 400, { ok: false, error: 'give "events" or "sample"' });
      return reply(res, 200, { ok: true });
    }
    if (path === '/_control/clear') {
      fake.clearEvents(application);
      return reply(res, 200, { ok: true });
    }
    return reply(res, 404, { ok: false, error: 'no such control' });
  } catch (err) {
    return reply(res, 400, { ok: false, error: String(err.message ?? err) });
  }
}

runAsProcess(fake, control);
