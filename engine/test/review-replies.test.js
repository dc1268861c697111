// Replies to customer reviews as staged changes, over a real engine process
// and the App Store Connect stand-in: what a proposal holds, sending and taking
// back, and that a reply someone gave in App Store Connect is never lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { startEngine, tempHome, NODE, ENGINE_ROOT } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { publicKey, connectEnv, OWN, TOKEN } from './helpers/changes-harness.js';

const EARLIER = 'Sorry about that! Please write to support@example.com and we will restore them.';

async function replyEngine(t, env = {}) {
  const asc = await fakeConnect(t, publicKey);
  const { engine } = await startEngine(t, { env: { ...connectEnv(asc.url), ASO_APPROVAL_CAPABILITY: TOKEN, ...env } });
  const change = async (name, args) => {
    const { isError, value } = await engine.call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
    return value.change;
  };
  const failure = async (name, args, meta) => {
    const { isError, value } = await engine.call(name, args, meta);
    assert.equal(isError, true, `${name} should fail: ${JSON.stringify(value)}`);
    return value.error;
  };
  const stored = async (id) => (await engine.call('list_changes', { ids: [id] })).value.changes[0];
  const replyWrites = () => asc.writes.filter((w) => w.path.startsWith('/v1/customerReviewResponses'));
  return { asc, engine, change, failure, stored, replyWrites };
}

test('a reply is proposed from the review as it stands, sent only on approval, and taken back by undo', async (t) => {
  const h = await replyEngine(t);
  const proposed = await h.change('propose_review_reply', { app_id: OWN, review_id: 'rev-0001', reply: 'Thanks for telling us. 2.3.1 fixes the crash on start.', summary: 'Answer the crash report.' });
  assert.match(proposed.id, /^chg_[0-9a-f]{16}$/);
  assert.deepEqual(
    { revision: proposed.revision, kind: proposed.kind, status: proposed.status, app_id: proposed.app_id, app_name: proposed.app_name, summary: proposed.summary, warnings: proposed.warnings },
    { revision: 'r1', kind: 'review_reply', status: 'pending', app_id: OWN, app_name: 'Pulse Fitness Tracker', summary: 'Answer the crash report.', warnings: [] },
  );
  assert.deepEqual(proposed.review, { id: 'rev-0001', rating: 1, title: 'Crashes on start', body: 'Since 2.3 the app crashes every time I open it.', author: 'runner42' });
  assert.deepEqual(proposed.rows, [{ field: 'response', label: 'Reply', before: null, after: 'Thanks for telling us. 2.3.1 fixes the crash on start.', max: 5970, goes_live: 'after_processing', where: 'Ratings and Reviews' }]);
  assert.equal(proposed.locale, undefined);
  assert.equal(proposed.next_step, 'Read the reply, then send it. Nothing is posted until you do.');
  assert.deepEqual(await h.stored(proposed.id), proposed);
  assert.deepEqual(h.replyWrites(), [], 'proposing posts nothing');

  // An AI client holds no approval token: its send is refused before anything is posted.
  const refused = await h.failure('apply_change', { id: proposed.id }, null);
  assert.equal(refused.code, 'USER_APPROVAL_REQUIRED');
  assert.deepEqual(h.replyWrites(), []);

  const sent = await h.change('apply_change', { id: proposed.id, expected_revision: 'r1', fields: ['response'] });
  assert.deepEqual([sent.status, sent.revision, sent.result.verified], ['applied', 'r3', true]);
  assert.ok(!Number.isNaN(Date.parse(sent.applied_at)));
  assert.equal(sent.next_step, 'Your reply shows on the App Store once Apple has processed it.');
  assert.equal(h.asc.review('rev-0001').response.responseBody, 'Thanks for telling us. 2.3.1 fixes the crash on start.');
  assert.deepEqual(h.replyWrites().map((w) => [w.method, w.review_id, w.attributes?.responseBody ?? null, w.outcome]),
    [['POST', 'rev-0001', 'Thanks for telling us. 2.3.1 fixes the crash on start.', 'written']]);

  const again = await h.failure('apply_change', { id: proposed.id });
  assert.equal(again.code, 'STATE_CONFLICT', 'a sent reply is not sent twice');

  const undone = await h.change('undo_change', { id: proposed.id });
  assert.deepEqual([undone.status, undone.next_step], ['reverted', 'The reply was removed from the review.']);
  assert.ok(!Number.isNaN(Date.parse(undone.result.reverted_at)));
  assert.equal(h.asc.review('rev-0001').response, null);
  assert.equal(h.replyWrites().at(-1).method, 'DELETE');
});

test('an earlier reply is replaced by the edited one and put back by undo', async (t) => {
  const h = await replyEngine(t);
  const proposed = await h.change('propose_review_reply', { app_id: OWN, review_id: 'rev-0003', reply: 'Your runs are back: update to 2.3.1.' });
  assert.equal(proposed.rows[0].before, EARLIER);
  assert.deepEqual(proposed.warnings, ['This review already has a reply from you; sending this one replaces it.']);

  const sent = await h.change('apply_change', { id: proposed.id, overrides: { response: 'Your runs are back in 2.3.1. Sorry!' } });
  assert.equal(sent.status, 'applied');
  assert.equal(sent.rows[0].after, 'Your runs are back in 2.3.1. Sorry!', 'the card shows what was sent');
  assert.equal(h.asc.review('rev-0003').response.responseBody, 'Your runs are back in 2.3.1. Sorry!');

  const undone = await h.change('undo_change', { id: proposed.id });
  assert.deepEqual([undone.status, undone.next_step], ['reverted', 'Your earlier reply is back on the review.']);
  assert.equal(h.asc.review('rev-0003').response.responseBody, EARLIER, 'undo puts the earlier reply back, it does not leave the review unanswered');
});

test('replies App Store Connect would not take are refused with the reason and nothing is posted', async (t) => {
  const h = await replyEngine(t);
  const proposals = [
    ['an unknown review', { app_id: OWN, review_id: 'rev-9999', reply: 'Thanks!' }, 'RESOURCE_NOT_FOUND', /no review with the id "rev-9999"/],
    ['an app outside the account', { app_id: '999999999', review_id: 'rev-0001', reply: 'Thanks!' }, 'RESOURCE_NOT_FOUND', /isn't in your App Store Connect account/],
    ['a blank reply', { app_id: OWN, review_id: 'rev-0001', reply: '   ' }, 'VALIDATION_FAILED', /can't be empty/],
    ['the reply already there', { app_id: OWN, review_id: 'rev-0003', reply: EARLIER }, 'VALIDATION_FAILED', /already reads this way/],
    ['no review id', { app_id: OWN, reply: 'Thanks!' }, 'VALIDATION_FAILED', /"review_id"/],
  ];
  for (const [label, args, code, message] of proposals) {
    const error = await h.failure('propose_review_reply', args);
    assert.equal(error.code, code, label);
    assert.match(error.message, message, label);
  }

  // Over App Store Connect's limit: kept with a warning so the user can shorten it, never sent.
  const long = await h.change('propose_review_reply', { app_id: OWN, review_id: 'rev-0002', reply: '🙂'.repeat(5971) });
  assert.match(long.warnings[0], /^The reply is 5971 characters, over App Store Connect's limit of 5970 characters\./, 'an emoji counts as one character');
  const sends = [
    ['the long reply', { id: long.id }, /5971 characters.*Nothing was sent/],
    ['an edit left blank', { id: long.id, overrides: { response: ' ' } }, /can't be empty/],
    ['a field replies have not', { id: long.id, fields: ['keywords'] }, /"keywords", which this reply doesn't have/],
  ];
  for (const [label, args, message] of sends) {
    const error = await h.failure('apply_change', args);
    assert.equal(error.code, 'VALIDATION_FAILED', label);
    assert.match(error.message, message, label);
  }
  const shortened = await h.change('apply_change', { id: long.id, overrides: { response: 'Thank you!' } });
  assert.equal(shortened.status, 'applied');
  assert.deepEqual(h.replyWrites().map((w) => w.attributes.responseBody), ['Thank you!']);

  const { engine } = await startEngine(t, { env: { ASO_APPROVAL_CAPABILITY: TOKEN } });
  const unconnected = (await engine.call('propose_review_reply', { app_id: OWN, review_id: 'rev-0001', reply: 'Thanks!' })).value.error;
  assert.equal(unconnected.code, 'AUTHENTICATION_REQUIRED');
  assert.ok(unconnected.message.includes("App Store Connect isn't connected"), unconnected.message);
});

test('a reply given in App Store Connect meanwhile is never overwritten nor deleted', async (t) => {
  const h = await replyEngine(t);
  const proposed = await h.change('propose_review_reply', { app_id: OWN, review_id: 'rev-0002', reply: 'Sleep tracking is on our list!' });
  h.asc.setReply('rev-0002', 'Thanks Sam!');

  const conflict = await h.change('apply_change', { id: proposed.id });
  assert.equal(conflict.status, 'conflict');
  assert.deepEqual(conflict.result.conflicts, [{ field: 'response', label: 'Reply', expected: null, actual: 'Thanks Sam!' }]);
  assert.deepEqual(h.replyWrites(), []);
  assert.equal(h.asc.review('rev-0002').response.responseBody, 'Thanks Sam!');

  const refreshed = await h.change('refresh_change', { id: proposed.id });
  assert.deepEqual([refreshed.status, refreshed.rows[0].before], ['pending', 'Thanks Sam!']);
  assert.deepEqual(refreshed.warnings, ['This review already has a reply from you; sending this one replaces it.']);
  await h.change('apply_change', { id: proposed.id });

  // Someone edits the sent reply by hand: the undo leaves their words alone.
  h.asc.setReply('rev-0002', 'Sleep tracking ships in May.');
  const undo = await h.failure('undo_change', { id: proposed.id });
  assert.equal(undo.code, 'STATE_CONFLICT');
  assert.match(undo.message, /now reads "Sleep tracking ships in May\.", not the one Orvane sent/);
  const kept = await h.stored(proposed.id);
  assert.equal(kept.status, 'applied');
  assert.match(kept.result.undo_error, /^Nothing was undone/);
  assert.equal(h.asc.review('rev-0002').response.responseBody, 'Sleep tracking ships in May.');
  assert.equal(h.replyWrites().length, 1, 'only the one approved send');
});

test('failed and uncertain sends settle from what App Store Connect reads back', async (t) => {
  const h = await replyEngine(t);
  const propose = (reviewId, reply) => h.change('propose_review_reply', { app_id: OWN, review_id: reviewId, reply });

  // Refused: nothing posted, and a retry sends it.
  const first = await propose('rev-0001', 'We are on it.');
  h.asc.setReplyFault({ kind: 'fail', detail: 'The response contains a link.' });
  const failed = await h.change('apply_change', { id: first.id });
  assert.equal(failed.status, 'failed');
  assert.equal(failed.result.error, "App Store Connect didn't take the reply: App Store Connect refused the reply: The response contains a link.");
  assert.equal(h.asc.review('rev-0001').response, null);
  assert.equal((await h.change('retry_change', { id: first.id })).status, 'applied');

  // A server error after App Store Connect saved it is a send, verified by the read-back.
  const second = await propose('rev-0002', 'Sleep tracking is coming.');
  h.asc.setReplyFault({ kind: 'error' });
  const saved = await h.change('apply_change', { id: second.id });
  assert.deepEqual([saved.status, saved.result.verified], ['applied', true]);

  // A server error that dropped it is a failure, and the earlier reply stays.
  const third = await propose('rev-0003', 'Fixed in 2.3.1.');
  h.asc.setReplyFault({ kind: 'error', applied: false });
  const dropped = await h.change('apply_change', { id: third.id });
  assert.equal(dropped.status, 'failed');
  assert.match(dropped.result.error, /did not save the reply/);
  assert.equal(h.asc.review('rev-0003').response.responseBody, EARLIER);

  // An undo App Store Connect refuses leaves the sent reply and says why.
  h.asc.setReplyFault({ on: 'delete', kind: 'fail', detail: 'The response is being published.' });
  const undo = await h.failure('undo_change', { id: first.id });
  assert.match(undo.message, /didn't take the undo: .*being published/);
  assert.equal((await h.stored(first.id)).status, 'applied');
  assert.equal(h.asc.review('rev-0001').response.responseBody, 'We are on it.');

  // The review is gone before the send: the proposal lapses.
  const fourth = await propose('rev-0004', 'Danke!');
  h.asc.removeReview('rev-0004');
  const gone = await h.failure('apply_change', { id: fourth.id });
  assert.equal(gone.code, 'STATE_CONFLICT');
  assert.match(gone.message, /no longer in App Store Connect/);
  assert.equal((await h.stored(fourth.id)).status, 'expired');
});

test('a send that gets no answer stays open until recover reads what landed', async (t) => {
  const h = await replyEngine(t, { ASO_ASC_WRITE_TIMEOUT_MS: '300' });
  const proposed = await h.change('propose_review_reply', { app_id: OWN, review_id: 'rev-0001', reply: 'We are on it.' });
  h.asc.setReplyFault({ kind: 'hang' });
  const unknown = await h.failure('apply_change', { id: proposed.id });
  assert.equal(unknown.code, 'WRITE_OUTCOME_UNKNOWN');
  assert.match(unknown.message, /Check Recovery/);
  assert.equal((await h.stored(proposed.id)).status, 'applying');
  h.asc.releaseHung();

  const recovered = await h.change('recover_change', { id: proposed.id });
  assert.deepEqual([recovered.status, recovered.result.verified], ['applied', true]);
  assert.equal(h.replyWrites().length, 1, 'recover sends nothing');
});

test('the stand-alone stand-in serves reviews and replies through its controls', async (t) => {
  const home = tempHome(t);
  const keyFile = path.join(home, 'public.pem');
  fs.writeFileSync(keyFile, publicKey.export({ type: 'spki', format: 'pem' }));
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'test/helpers/fake-connect-server.mjs'), keyFile], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.stdin.end());
  const first = await new Promise((resolve) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.on('exit', () => resolve(null));
  });
  const url = /^ready (http:\/\/127\.0\.0\.1:\d+)$/.exec(first)?.[1];
  assert.ok(url, `first line: ${first}`);
  const control = async (name, body) => (await fetch(`${url}/_control/${name}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) })).json();
  const { engine } = await startEngine(t, { home, env: { ...connectEnv(url), ASO_APPROVAL_CAPABILITY: TOKEN } });

  const one = { id: 'rev-7', rating: 3, title: 'Okay', body: 'Does the job.', reviewerNickname: 'ana', createdDate: '2026-03-01T00:00:00Z', territory: 'GBR', response: null };
  assert.equal((await control('reviews', { app_id: OWN, reviews: [one] })).ok, true);
  assert.deepEqual((await engine.call('get_my_reviews', { app_id: OWN })).value.reviews.map((r) => [r.id, r.country]), [['rev-7', 'GB']]);

  const proposed = (await engine.call('propose_review_reply', { app_id: OWN, review_id: 'rev-7', reply: 'Thanks, Ana!' })).value.change;
  assert.equal((await control('reply_fault', { kind: 'fail' })).ok, true);
  assert.equal((await engine.call('apply_change', { id: proposed.id })).value.change.status, 'failed');
  assert.equal((await engine.call('retry_change', { id: proposed.id })).value.change.status, 'applied');
  assert.equal((await control('review?review_id=rev-7')).review.response.responseBody, 'Thanks, Ana!');

  assert.equal((await control('reply', { review_id: 'rev-7', text: 'Edited by hand.' })).ok, true);
  assert.equal((await engine.call('undo_change', { id: proposed.id })).value.error.code, 'STATE_CONFLICT');
  assert.equal((await control('reply', { review_id: 'rev-404', text: 'x' })).ok, false, 'an unknown review is refused');
});
