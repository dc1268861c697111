// The engine's input and output over real pipes: oversized input lines are
// refused one by one while the session goes on, and a slow reader of the
// output does not pile up listeners.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startEngine, waitFor } from './helpers/engine.js';

const TEN_MIB = 10 * 1024 * 1024;

// Each line is answered as it would be if it were short: a request by its id
// wherever the id stands, a line that is no JSON with a parse error, a
// notification not at all.
test('a 10 MiB input line is refused on its own and the next calls are answered', async (t) => {
  const { engine } = await startEngine(t);
  const huge = 'k'.repeat(TEN_MIB);
  const withNumber = engine.requestRaw('tools/call', { name: 'watch_add', arguments: { kind: 'keyword', keyword: huge, app_id: '5' } }, 77);
  const withText = engine.requestRaw('tools/call', { name: 'watch_add', arguments: { keyword: huge } }, 'big-1');
  // The client's own key order: the id after the params, 10 MiB into the line.
  engine.child.stdin.write(`{"jsonrpc":"2.0","method":"tools/call","params":{"name":"watch_add","arguments":{"keyword":"${huge}","id":5}},"id":"late-id"}\n`);
  engine.notify('notifications/progress', { progressToken: 'x', message: huge });
  engine.child.stdin.write(`this is not JSON ${huge}\n`);
  engine.child.stdin.write(`[{"jsonrpc":"2.0","id":8,"method":"ping","params":{"pad":"${huge}"}}]\n`);

  const list = await engine.call('watch_list');
  assert.deepEqual(list.value, { keywords: [], apps: [] });
  for (const [reply, id] of [[await withNumber, 77], [await withText, 'big-1']]) {
    assert.equal(reply.id, id);
    assert.equal(reply.error.code, -32600);
    assert.match(reply.error.message, /^Request too large: the message of \d+ bytes is over the engine's limit of 8388608 bytes/);
  }
  await waitFor(() => (engine.stderr.match(/dropped an input message of \d+ bytes/g) ?? []).length === 6, 'six dropped-line log lines');
  const replies = engine.lines.map((line) => JSON.parse(line)).filter((m) => m.error);
  assert.deepEqual(replies.map((m) => [m.id, m.error.code]), [[77, -32600], ['big-1', -32600], ['late-id', -32600], [null, -32700], [null, -32600]]);
  assert.match(replies[3].error.message, /^Parse error: the line of \d+ bytes is not valid JSON/);
  assert.match(engine.stderr, /\(a notification\)/);
  assert.equal((await engine.call('get_data_capabilities')).isError, false);
});

test('500 calls at once while the reader is slow: all answered, no listener warning', async (t) => {
  const { engine, home } = await startEngine(t);
  const out = engine.child.stdout;
  out.pause();
  const calls = Array.from({ length: 500 }, () => engine.call('get_app_details', { app: '100000001', country: 'US', include_page_data: true }));
  // Read again only once every call has been handled (each one counts a lookup in
  // the fixture counter file), so hundreds of replies wait behind a full pipe.
  const counts = path.join(home, 'fixture-checks.json');
  await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(counts, 'utf8'))['lookup/100000001'] === 500;
    } catch {
      return false;
    }
  }, 'all 500 lookups');
  out.resume();
  const results = await Promise.all(calls);
  assert.equal(results.filter((r) => r.isError).length, 0);
  assert.doesNotMatch(engine.stderr, /MaxListenersExceededWarning/);
});

// Each tools/list answer is about 77 KB: a thousand of them, unread, would be 77 MB.
// The client closes its side at once, as a session's end: the lines the engine
// had not taken yet are still answered before it exits.
test('a client that reads no answers stops the input, and gets every answer once it reads', async (t) => {
  const { engine, home } = await startEngine(t);
  const out = engine.child.stdout;
  out.pause();
  const pairs = 1000;
  const replies = [];
  for (let i = 0; i < pairs; i += 1) {
    replies.push(engine.requestRaw('tools/list', {}));
    replies.push(engine.call('get_app_details', { app: '100000001', country: 'US' }));
  }
  engine.child.stdin.end();
  await waitFor(() => /input paused while \d+ bytes of answers wait to be read/.test(engine.stderr), 'the engine to stop reading');
  // What the engine has not read waits on our side of the pipe.
  assert.ok(engine.child.stdin.writableLength > 0, 'every request was read although no answer was');
  const lookups = () => {
    try {
      return JSON.parse(fs.readFileSync(path.join(home, 'fixture-checks.json'), 'utf8'))['lookup/100000001'] ?? 0;
    } catch {
      return 0;
    }
  };
  assert.ok(lookups() < pairs / 2, `${lookups()} of ${pairs} lookups were made while nothing was read`);
  out.resume();
  const answers = await Promise.all(replies);
  assert.equal(answers.filter((a, i) => (i % 2 === 0 ? a.result?.tools?.length > 0 : a.isError === false)).length, 2 * pairs);
  assert.equal(lookups(), pairs);
  assert.equal((engine.stderr.match(/input paused/g) ?? []).length, 1);
  assert.deepEqual(await engine.exited, { code: 0, signal: null });
});
