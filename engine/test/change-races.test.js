// The write path of staged changes under races and partial failures, against
// the App Store Connect stand-in: applies of one field at once (in one engine
// and in two), server errors after a write landed, read-backs that fail, and
// undos that stop half way. Every change must end where refresh, recover or
// undo can settle it, and say what App Store Connect really holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ENGINE_ROOT, NODE, engineEnv, tempHome, decodeResult, waitFor } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { changesHarness, publicKey, connectEnv, preparedListings, TOKEN, OWN } from './helpers/changes-harness.js';
import { checkMove } from '../src/changes/machine.js';

const ORIGINAL = 'fitness,tracker,steps';
const keywordWrites = (asc) => asc.writes.filter((w) => Object.hasOwn(w.attributes ?? {}, 'keywords'));

test('two changes to one field applied at once in one engine: the second sees the first and ends in conflict', async (t) => {
  const h = await changesHarness(t);
  const a = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  const b = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,running' } });
  const results = await Promise.all([a, b].map((c) => h.call('apply_change', { id: c.id, expected_revision: 'r1' })));
  const statuses = results.map((r) => r.value.change?.status);
  assert.deepEqual([...statuses].sort(), ['applied', 'conflict'], JSON.stringify(results.map((r) => r.value)));
  const winner = [a, b][statuses.indexOf('applied')];
  const loser = results[statuses.indexOf('conflict')].value.change;
  assert.equal(h.live('keywords'), winner.rows[0].after);
  assert.deepEqual(loser.result.conflicts.map((c) => [c.expected, c.actual]), [[ORIGINAL, winner.rows[0].after]]);
  assert.equal(keywordWrites(h.asc).length, 1, 'only the winner wrote');
  // Fields of other changes are not held up by the claim.
  const other = await h.change('propose_listing_change', { app_id: OWN, fields: { subtitle: 'Steps and sleep' } });
  assert.equal((await h.change('apply_change', { id: other.id })).status, 'applied');
  assert.equal(await h.ctx.readShared(({ claims }) => claims.forChange(winner.id).length), 0, 'claims end with their operation');
});

async function stdioClient(t, env) {
  const transport = new StdioClientTransport({ command: NODE, args: [path.join(ENGINE_ROOT, 'dist/index.js')], env, stderr: 'pipe' });
  const client = new Client({ name: 'Orvane', version: '0.1.0' });
  await client.connect(transport);
  t.after(() => client.close());
  return async (name, args) => decodeResult(await client.callTool({ name, arguments: args, _meta: { approvalCapability: TOKEN, progressToken: 'P' } }));
}

test('two engines of one data folder: applies of one field take turns, and neither recovers a write the other has in flight', async (t) => {
  const asc = await fakeConnect(t, publicKey, { listings: preparedListings() });
  const home = tempHome(t);
  const env = engineEnv(home, { ...connectEnv(asc.url), ASO_LOG: 'silent', ASO_APPROVAL_CAPABILITY: TOKEN });
  // The app's engine and a per-app engine: two databases, one root database.
  const one = await stdioClient(t, env);
  const two = await stdioClient(t, { ...env, ASO_WORKSPACE_APP_ID: OWN });
  const three = await stdioClient(t, env);
  const propose = async (call, keywords) => (await call('propose_listing_change', { app_id: OWN, fields: { keywords } })).value.change;

  const a = await propose(one, 'fitness,pedometer');
  const b = await propose(two, 'fitness,running');
  const [ra, rb] = await Promise.all([one('apply_change', { id: a.id }), two('apply_change', { id: b.id })]);
  assert.deepEqual([ra.value.change?.status, rb.value.change?.status].sort(), ['applied', 'conflict'], JSON.stringify([ra.value, rb.value]));
  assert.equal(keywordWrites(asc).length, 1);

  // A write held by App Store Connect: the other engine may not settle it from a read-back.
  const held = await propose(one, 'fitness,walking');
  asc.setFault(OWN, { field: 'whatsNew', kind: 'hang' });
  const notes = (await one('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } })).value.change;
  const before = asc.writes.length;
  const applying = one('apply_change', { id: notes.id });
  await asc.writesReached(before + 1);
  const early = await three('recover_change', { id: notes.id });
  assert.equal(early.isError, true);
  assert.equal(early.value.error.code, 'STATE_CONFLICT');
  assert.match(early.value.error.message, /still writing/);
  asc.releaseHung();
  const landed = await applying;
  assert.equal(landed.value.change?.status, 'applied', JSON.stringify(landed.value));
  for (const answer of [ra, rb, early, landed]) assert.doesNotMatch(JSON.stringify(answer.value), /undefined/);
  assert.equal((await three('apply_change', { id: held.id })).value.change?.status, 'applied', 'the fields are free again');
});

test('a refusal after the change moved on never reads "undefined"', () => {
  for (const operation of ['settle_apply', 'settle_undo', 'apply', 'recover']) {
    assert.throws(() => checkMove(operation, 'failed'), (err) => err.code === 'STATE_CONFLICT' && !/undefined/.test(err.message), operation);
  }
});

// A change with the keywords applied (and the subtitle failed, for retry).
async function appliedChange(h, { partial = false } = {}) {
  const fields = partial ? { keywords: 'fitness,pedometer', subtitle: 'Steps and sleep' } : { keywords: 'fitness,pedometer' };
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields });
  if (partial) h.asc.setFault(OWN, { field: 'subtitle', kind: 'fail' });
  return h.change('apply_change', { id: proposed.id });
}

test('a server error after App Store Connect took the write: sent once, read back, and settled as what it holds', async (t) => {
  const cases = [
    // [label, the operation under the fault, its field, the status it ends in, the live value]
    ['apply', async (h) => (await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } })).id, 'apply_change', 'keywords', 'applied', 'fitness,pedometer'],
    ['retry', async (h) => (await appliedChange(h, { partial: true })).id, 'retry_change', 'subtitle', 'applied', 'fitness,pedometer'],
    ['undo', async (h) => (await appliedChange(h)).id, 'undo_change', 'keywords', 'reverted', ORIGINAL],
  ];
  for (const [label, setUp, tool, field, status, keywords] of cases) {
    const h = await changesHarness(t);
    const id = await setUp(h);
    const revision = (await h.stored(id)).revision;
    const before = h.asc.writes.length;
    h.asc.setFault(OWN, { field, kind: 'error' });
    const settled = await h.change(tool, { id, expected_revision: revision });
    assert.equal(settled.status, status, `${label}: ${JSON.stringify(settled.result)}`);
    assert.equal(h.asc.writes.length - before, 1, `${label}: the write is sent once`);
    assert.equal(h.asc.writes.at(-1).outcome, 'server error after writing', label);
    assert.equal(h.live('keywords'), keywords, label);
    assert.doesNotMatch(settled.next_step, /Nothing was changed/, label);
    if (status === 'applied') {
      assert.equal(settled.result.verified, true, label);
      // What was written can be undone.
      assert.equal((await h.change('undo_change', { id })).status, 'reverted', label);
      assert.equal(h.live('keywords'), ORIGINAL, label);
    }
  }
});

test('a server error that kept the earlier value: read back, then sent again; three of them fail the field', async (t) => {
  const h = await changesHarness(t);
  const once = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  h.asc.setFault(OWN, { field: 'keywords', kind: 'error', applied: false });
  const applied = await h.change('apply_change', { id: once.id });
  assert.equal(applied.status, 'applied');
  assert.deepEqual(keywordWrites(h.asc).map((w) => w.outcome), ['server error', 'written']);

  const thrice = await h.change('propose_listing_change', { app_id: OWN, fields: { whats_new: 'Sleep tracking.' } });
  for (let i = 0; i < 3; i += 1) h.asc.setFault(OWN, { field: 'whatsNew', kind: 'error', applied: false });
  const failed = await h.change('apply_change', { id: thrice.id });
  assert.equal(failed.status, 'failed');
  assert.match(failed.result.error, /server error 3 times and kept the earlier value/);
  assert.equal(h.live('whatsNew'), 'Bug fixes.', 'failed means nothing changed, and it is so');
  assert.equal((await h.change('refresh_change', { id: thrice.id })).rows[0].before, 'Bug fixes.');
});

test('a server error and a read-back that fails too: the change stays applying or reverting until recover reads it', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  // Three failed reads: the one read-back asks three times.
  h.asc.setFault(OWN, { field: 'keywords', kind: 'error', failReads: 3 });
  const unknown = await h.failure('apply_change', { id: proposed.id });
  assert.equal(unknown.code, 'WRITE_OUTCOME_UNKNOWN');
  assert.match(unknown.message, /Check Recovery/);
  const applying = await h.stored(proposed.id);
  assert.equal(applying.status, 'applying');
  assert.equal((await h.failure('refresh_change', { id: proposed.id })).code, 'STATE_CONFLICT', 'no refresh could drop the value it may have written');
  const recovered = await h.change('recover_change', { id: proposed.id });
  assert.deepEqual([recovered.status, recovered.result.verified], ['applied', true]);
  assert.equal(keywordWrites(h.asc).length, 1);

  h.asc.setFault(OWN, { field: 'keywords', kind: 'error', failReads: 3 });
  assert.equal((await h.failure('undo_change', { id: proposed.id })).code, 'WRITE_OUTCOME_UNKNOWN');
  assert.equal((await h.stored(proposed.id)).status, 'reverting');
  assert.equal((await h.change('recover_change', { id: proposed.id })).status, 'reverted');
  assert.equal(h.live('keywords'), ORIGINAL);
});

test('read-backs that fail or differ are told, after apply as after undo', async (t) => {
  const h = await changesHarness(t);
  const proposed = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,pedometer' } });
  h.asc.setFault(OWN, { field: 'keywords', kind: 'ok', failReads: 3 });
  const applied = await h.change('apply_change', { id: proposed.id });
  assert.equal(applied.status, 'applied');
  assert.equal(applied.result.verified, undefined, 'nothing was checked');
  assert.match(applied.result.readback_error, /couldn't read App Store Connect back/);
  assert.match(applied.next_step, /^Saved, but Orvane couldn't read App Store Connect back to check it\. Submit version 2\.4/);

  h.asc.setFault(OWN, { field: 'keywords', kind: 'ok', failReads: 3 });
  const unchecked = await h.change('undo_change', { id: proposed.id });
  assert.equal(unchecked.status, 'reverted');
  assert.match(unchecked.next_step, /couldn't read App Store Connect back to check them/);

  // App Store Connect takes the undo with another value: the earlier values are not back.
  const again = await appliedChange(h);
  h.asc.setFault(OWN, { field: 'keywords', kind: 'differ', value: 'fitness,tracker' });
  const differs = await h.failure('undo_change', { id: again.id });
  assert.match(differs.message, /Keywords reads "fitness,tracker" in App Store Connect after the undo, not the earlier value/);
  const held = await h.stored(again.id);
  assert.equal(held.status, 'applied');
  assert.doesNotMatch(held.next_step, /earlier values are back/);
  assert.equal(held.result.undo_error, differs.message);
  // The value read back is what undo now expects, so a second undo puts the earlier one back.
  assert.equal((await h.change('undo_change', { id: again.id })).status, 'reverted');
  assert.equal(h.live('keywords'), ORIGINAL);
});

test('an undo whose earlier value is already back needs no write and ends reverted', async (t) => {
  const h = await changesHarness(t);
  const applied = await appliedChange(h);
  h.asc.setFields(OWN, { keywords: ORIGINAL }, { target: 'editable' });
  const before = h.asc.writes.length;
  const undone = await h.change('undo_change', { id: applied.id });
  assert.equal(undone.status, 'reverted');
  assert.equal(h.asc.writes.length, before);
});

test('after an interrupted undo recover offers undo again, and retry never writes a field the undo put back', async (t) => {
  const h = await changesHarness(t);
  const two = await h.change('propose_listing_change', { app_id: OWN, fields: { keywords: 'fitness,sleep', subtitle: 'Steps and sleep' } });
  assert.equal((await h.change('apply_change', { id: two.id })).status, 'applied');

  // The subtitle's undo write is held, then its connection drops: the keywords are back already.
  h.asc.setFault(OWN, { field: 'subtitle', kind: 'hang', applied: false });
  const before = h.asc.writes.length;
  const abort = new AbortController();
  const pending = h.call('undo_change', { id: two.id }, { signal: abort.signal }).catch(() => null);
  await h.asc.writesReached(before + 2);
  abort.abort();
  await pending;
  h.asc.releaseHung({ drop: true });
  await waitFor(() => h.ctx.writing.size === 0, 'the cancelled undo to stop');
  assert.equal((await h.stored(two.id)).status, 'reverting');

  const recovered = await h.change('recover_change', { id: two.id });
  assert.equal(recovered.status, 'partial');
  assert.deepEqual(recovered.result.fields, { keywords: { status: 'reverted' }, subtitle: { status: 'applied' } });
  assert.equal(recovered.next_step, 'The undo did not finish: undo again to put back the earlier Subtitle.');
  const writes = h.asc.writes.length;
  const retried = await h.failure('retry_change', { id: two.id, expected_revision: recovered.revision });
  assert.equal(retried.code, 'STATE_CONFLICT');
  assert.match(retried.message, /Nothing is left to retry/);
  assert.equal(h.asc.writes.length, writes, 'the reverted keywords are not written again');
  const undone = await h.change('undo_change', { id: two.id });
  assert.equal(undone.status, 'reverted');
  assert.deepEqual([h.live('keywords'), h.live('subtitle', 'info-next')], [ORIGINAL, 'Steps, runs and heart rate']);
});
