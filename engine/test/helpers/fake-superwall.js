// A local stand-in for Superwall's query API: POST
// /v2/organizations/{org}/query takes the SQL the engine writes over the
// aggregated SDK events and answers in the query API's JSON form (meta, data,
// rows, statistics), 64-bit counts quoted as text as the API sends them.
//
// It knows the engine's query shapes only: unique paywall_open and
// transaction_complete users of one application and environment over a UTC
// range, in all, by day, or by paywall or placement (with a LIMIT). Anything
// else answers 400 with an exception text, as the API does for bad SQL.
//
// Events are added per application with addEvents(applicationId, rows), each
// row { day: "YYYY-MM-DD", sandbox: false, paywall, placement, opened: [user
// ids], converted: [user ids] }. setFault(kind, count) makes the next `count`
// queries answer "unauthorized" (401), "forbidden" (403), "serverError" (500),
// "exception" (200 with an exception member) or "drop" (connection closed).
import http from 'node:http';

const DAY = "toDateTime\\('(\\d{4}-\\d{2}-\\d{2}) 00:00:00', 'UTC'\\)";
const SHAPE = new RegExp(`^SELECT (?:(?:(toDate\\(ts, 'UTC'\\)) AS day|toString\\((paywallIdentifier|placementName)\\) AS key), )?`
  + "uniqIfMergeIf\\(vendorIds, name = 'paywall_open'\\) AS paywall_users, uniqIfMergeIf\\(vendorIds, name = 'transaction_complete'\\) AS converted_users "
  + `FROM open_revenue\\.sdk_events_agg WHERE applicationId = (\\d+) AND isSandbox = ([01]) AND tsType = 'event_time' AND ts >= ${DAY} AND ts < ${DAY}`
  + '(?: GROUP BY (?:day ORDER BY day|key ORDER BY paywall_users DESC, key(?: LIMIT (\\d+))?))? FORMAT JSON$');

function readText(req) {
  return new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => resolve(text));
    req.on('error', () => resolve(''));
  });
}

// Rows of one query over the events, as the aggregate functions would count them.
export function answerQuery(events, sql) {
  const m = SHAPE.exec(sql.trim());
  if (!m) return null;
  const [, dayGroup, column, application, sandbox, from, to, limit] = m;
  const chosen = (events.get(application) ?? []).filter((e) => e.day >= from && e.day < to && Boolean(e.sandbox) === (sandbox === '1'));
  const groupOf = dayGroup ? (e) => e.day : column ? (e) => String(column === 'paywallIdentifier' ? e.paywall ?? '' : e.placement ?? '') : () => '';
  const groups = new Map();
  for (const event of chosen) {
    const key = groupOf(event);
    const entry = groups.get(key) ?? { opened: new Set(), converted: new Set() };
    for (const id of event.opened ?? []) entry.opened.add(id);
    for (const id of event.converted ?? []) entry.converted.add(id);
    groups.set(key, entry);
  }
  let rows = [...groups].map(([key, { opened, converted }]) => ({ key, paywall_users: String(opened.size), converted_users: String(converted.size) }));
  if (!dayGroup && !column) {
    // An aggregate without GROUP BY always answers one row.
    const all = rows[0] ?? { paywall_users: '0', converted_users: '0' };
    return [{ paywall_users: all.paywall_users, converted_users: all.converted_users }];
  }
  if (dayGroup) return rows.sort((a, b) => (a.key < b.key ? -1 : 1)).map(({ key, ...rest }) => ({ day: key, ...rest }));
  rows.sort((a, b) => Number(b.paywall_users) - Number(a.paywall_users) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  if (limit) rows = rows.slice(0, Number(limit));
  return rows;
}

export async function startFakeSuperwall({ organization = '4242', apiKey = 'sw_test_key' } = {}) {
  const events = new Map();
  const queries = [];
  const faults = [];
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const m = /^\/v2\/organizations\/([^/]+)\/query$/.exec(url.pathname);
    const sql = await readText(req);
    if (!m || req.method !== 'POST') {
      res.writeHead(404, { 'content-type': 'application/json' }).end(JSON.stringify({ error: 'Not found' }));
      return;
    }
    queries.push({ organization: m[1], sql, authorization: req.headers.authorization ?? null, search: url.search });
    const fault = faults.length > 0 ? faults[0] : null;
    if (fault) {
      fault.count -= 1;
      if (fault.count <= 0) faults.shift();
    }
    const send = (status, body) => res.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(body));
    if (fault?.kind === 'drop') {
      res.socket.destroy();
      return;
    }
    if (fault?.kind === 'unauthorized' || req.headers.authorization !== `Bearer ${apiKey}`) return send(401, { error: 'Unauthorized' });
    if (fault?.kind === 'forbidden') return send(403, { error: 'Forbidden: missing scope data:read' });
    if (m[1] !== organization) return send(404, { error: 'Organization not found' });
    if (fault?.kind === 'serverError') return send(500, { error: 'Internal Server Error' });
    if (fault?.kind === 'exception') return send(200, { exception: 'Code: 241. DB::Exception: Memory limit exceeded.' });
    const data = answerQuery(events, sql);
    if (!data) {
      res.writeHead(400, { 'content-type': 'text/plain' }).end('Code: 62. DB::Exception: Syntax error: failed at position 1.');
      return;
    }
    const meta = Object.keys(data[0] ?? { paywall_users: '', converted_users: '' }).map((name) => ({ name, type: name === 'day' ? 'Date' : name === 'key' ? 'String' : 'UInt64' }));
    send(200, { meta, data, rows: data.length, statistics: { elapsed: 0.001, rows_read: data.length, bytes_read: 0 } });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    server,
    queries,
    organization,
    apiKey,
    addEvents(applicationId, rows) {
      const list = events.get(String(applicationId)) ?? [];
      list.push(...rows);
      events.set(String(applicationId), list);
    },
    clearFaults() {
      faults.length = 0;
    },
    clearEvents(applicationId) {
      events.delete(String(applicationId));
    },
    setFault(kind, count = 1) {
      if (!['unauthorized', 'forbidden', 'serverError', 'exception', 'drop'].includes(kind)) throw new Error(`unknown fault ${kind}`);
      faults.push({ kind, count });
    },
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

export async function fakeSuperwall(t, options = {}) {
  const fake = await startFakeSuperwall(options);
  t.after(() => fake.close());
  return fake;
}

// Events of `days` days from `start`: each day a few paywall users, some of
// whom come back the next day, and some conversions, over two paywalls and
// three placements.
export function sampleEvents(start, days, { sandbox = false, seed = 1 } = {}) {
  const rows = [];
  for (let i = 0; i < days; i += 1) {
    const day = new Date(Date.parse(`${start}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10);
    const users = 20 + ((i * 7 + seed) % 11);
    for (const [p, paywall] of ['annual_offer', 'monthly_plain'].entries()) {
      for (const [q, placement] of ['onboarding', 'settings', 'locked_feature'].entries()) {
        const opened = [];
        for (let u = 0; u < Math.max(1, Math.floor(users / (1 + p + q))); u += 1) opened.push(`u${(i + u) % 60}-${p}${q}`);
        const converted = opened.filter((_, k) => (k + i + p) % 9 === 0);
        rows.push({ day, sandbox, paywall, placement, opened, converted });
      }
    }
  }
  return rows;
}
