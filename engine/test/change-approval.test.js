// AI can propose but never apply: every tool that writes or settles a staged
// change, called through the SDK's own client over stdio, from an engine
// started for an AI client (no token) and from the app's engine without or
// with the call's token. Both engines share one data folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import fs from 'node:fs';
import readline from 'node:readline';
import { spawn } from 'node:child_process';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ENGINE_ROOT, NODE, engineEnv, tempHome, decodeResult, waitFor } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { publicKey, connectEnv, preparedListings, TOKEN, OWN } from './helpers/changes-harness.js';

const WRITE_TOOLS = ['apply_change', 'retry_change', 'refresh_change', 'undo_change', 'recover_change', 'discard_change'];

async function stdioClient(t, env) {
  const transport = new StdioClientTransport({ command: NODE, args: [path.join(ENGINE_ROOT, 'dist/index.js')], env, stderr: 'pipe' });
  const client = new Client({ name: 'Orvane', version: '0.1.0' });
  await client.connect(transport);
  t.after(() => client.close());
  return async (name, args, meta) => decodeResult(await client.callTool(meta === undefined ? { name, arguments: args } : { name, arguments: args, _meta: meta }));
}

test('every change tool that writes runs only for the app with its token; proposing needs none', async (t) => {
  const asc = await fakeConnect(t, publicKey, { listings: preparedListings() });
  const home = tempHome(t);
  const ai = await stdioClient(t, engineEnv(home, { ...connectEnv(asc.url), ASO_LOG: 'silent' }));
  const app = await stdioClient(t, engineEnv(home, { ...connectEnv(asc.url), ASO_LOG: 'silent', ASO_APPROVAL_CAPABILITY: TOKEN }));

  const proposed = await ai('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  assert.equal(proposed.isError, false, JSON.stringify(proposed.value));
  const { id } = proposed.value.change;

  const refusals = [
    ['an engine for an AI client, no _meta', ai, undefined],
    ['an engine for an AI client, shown the app token', ai, { approvalCapability: TOKEN, progressToken: 'P' }],
    ['the app engine, a chat call without _meta', app, undefined],
    ['the app engine, another token', app, { approvalCapability: `${TOKEN.slice(1)}Y`, progressToken: 'P' }],
  ];
  for (const [label, call, meta] of refusals) {
    for (const name of WRITE_TOOLS) {
      const { isError, value } = await call(name, { id, expected_revision: 'r1' }, meta);
      assert.equal(isError, true, `${label}: ${name}`);
      assert.equal(value.error.code, 'USER_APPROVAL_REQUIRED', `${label}: ${name}`);
    }
  }
  const untouched = (await ai('list_changes', { ids: [id] })).value.changes[0];
  assert.deepEqual([untouched.status, untouched.revision], ['pending', 'r1'], 'list_changes needs no token, and the refusals changed nothing');
  assert.equal(asc.writes.length, 0);

  const approved = { approvalCapability: TOKEN, progressToken: 'P' };
  const applied = await app('apply_change', { id, expected_revision: 'r1' }, approved);
  assert.equal(applied.value.change?.status, 'applied', JSON.stringify(applied.value));
  // Past the gate every other tool reaches the change: undo runs, the rest refuse by status.
  const outcomes = {};
  for (const name of WRITE_TOOLS.filter((n) => n !== 'apply_change')) {
    const { isError, value } = await app(name, { id, expected_revision: 'r3' }, approved);
    outcomes[name] = isError ? value.error.code : value.change.status;
  }
  assert.deepEqual(outcomes, { retry_change: 'STATE_CONFLICT', refresh_change: 'STATE_CONFLICT', undo_change: 'reverted', recover_change: 'STATE_CONFLICT', discard_change: 'STATE_CONFLICT' });
});

// The stand-in as a program, as other suites start it, driven by its controls.
async function startProgram(t, args) {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'test/helpers/fake-connect-server.mjs'), ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  t.after(() => child.stdin.end());
  const first = await new Promise((resolve) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.on('exit', () => resolve(null));
  });
  const url = /^ready (http:\/\/127\.0\.0\.1:\d+)$/.exec(first)?.[1];
  assert.ok(url, `first line: ${first}`);
  const control = async (name, body) => {
    const response = await fetch(`${url}/_control/${name}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) });
    return { status: response.status, ...(await response.json()) };
  };
  return { url, control };
}

test('the stand-alone stand-in fails, holds and freezes writes through its controls', async (t) => {
  const home = tempHome(t);
  const keyFile = path.join(home, 'public.pem');
  fs.writeFileSync(keyFile, publicKey.export({ type: 'spki', format: 'pem' }));
  const listingFile = path.join(home, 'listings.json');
  fs.writeFileSync(listingFile, JSON.stringify(preparedListings()));
  const { url, control } = await startProgram(t, [keyFile, listingFile]);
  const call = await stdioClient(t, engineEnv(home, { ...connectEnv(url), ASO_LOG: 'silent', ASO_APPROVAL_CAPABILITY: TOKEN }));
  const approved = { approvalCapability: TOKEN, progressToken: 'P' };
  const propose = async (fields) => (await call('propose_listing_change', { app_id: OWN, fields })).value.change;

  assert.equal((await control('fault', { app_id: OWN, field: 'keywords', kind: 'explode' })).status, 400);
  assert.equal((await control('fault', { app_id: OWN, field: 'keywords', kind: 'fail' })).ok, true);
  const failing = await propose({ keywords: 'fitness,pedometer' });
  assert.equal((await call('apply_change', { id: failing.id }, approved)).value.change.status, 'failed');

  assert.equal((await control('fault', { app_id: OWN, field: 'keywords', kind: 'hang' })).ok, true);
  const held = call('retry_change', { id: failing.id, expected_revision: 'r3' }, approved);
  await waitFor(async () => (await control('writes')).writes.length === 2, 'the held write to arrive');
  assert.equal((await control('release', {})).ok, true);
  assert.equal((await held).value.change.status, 'applied', 'a released write is answered');
  assert.deepEqual((await control('writes')).writes.map((w) => [w.attributes.keywords, w.outcome]), [['fitness,pedometer', 'failed'], ['fitness,pedometer', 'hung after writing']]);

  const frozen = await propose({ whats_new: 'Sleep tracking.' });
  assert.deepEqual((await control('state', { app_id: OWN, state: 'WAITING_FOR_REVIEW', id: 'v-next' })), { status: 200, ok: true, moved: 1 });
  const refused = await call('apply_change', { id: frozen.id }, approved);
  assert.match(refused.value.error.message, /no longer being prepared/);
  const again = await call('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  assert.match(again.value.error.message, /being prepared/);
});
