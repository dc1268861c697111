// The input line reader: the seeded fuzz loop against a whole-stream split,
// bounded memory for a huge line, and reading a request id from a line's head.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fuzzLineReader } from './fuzz/line-reader.fuzz.js';
import { LineReader, DEFAULT_MAX_LINE_BYTES, sniffRequestId } from '../src/protocol/line-reader.js';

test('the line reader matches a whole-stream split over 20,000 random chunkings', () => {
  assert.equal(fuzzLineReader({ iterations: 20_000 }), null);
});

test('a line far over the limit is skipped holding no more than the limit', () => {
  const events = [];
  let mostHeld = 0;
  const reader = new LineReader({
    onLine: (bytes) => events.push(bytes.toString()),
    onOversized: (head, size) => events.push({ head: head.toString(), size }),
  });
  const chunk = Buffer.alloc(64 * 1024, 0x78);
  reader.push(Buffer.from('{"id":5,"x":"'));
  for (let sent = 0; sent < 3 * DEFAULT_MAX_LINE_BYTES; sent += chunk.length) {
    reader.push(chunk);
    mostHeld = Math.max(mostHeld, reader.bufferedBytes);
  }
  reader.push(Buffer.from('"}\r\n{"id":6}\n'));
  assert.ok(mostHeld <= DEFAULT_MAX_LINE_BYTES, `held ${mostHeld}`);
  assert.equal(events.length, 2);
  assert.equal(events[0].size, 13 + 3 * DEFAULT_MAX_LINE_BYTES + 3);
  assert.equal(events[0].head.length, 4096);
  assert.ok(events[0].head.startsWith('{"id":5,"x":"xxx'));
  assert.equal(events[1], '{"id":6}');
});

test('the request id is read from the head of a line, only at the top level', () => {
  const cases = [
    ['{"jsonrpc":"2.0","id":77,"method":"tools/call","params":{', 77],
    ['  { "id" : "req-1", "method"', 'req-1'],
    ['{"id":"a\\"b","method"', 'a"b'],
    ['{"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"id":5,', undefined],
    ['{"method":"x","params":["id",{"id":3}],"id":4,', 4],
    ['{"jsonrpc":"2.0","id":12', undefined], // the number may go on past the head
    ['{"id":1.5,"method"', undefined],
    ['{"id":null,', undefined],
    ['[{"id":1}]', undefined],
    ['not json at all "id":3,', undefined],
    ['{"method":"notifications/cancelled","params":{"requestId":9}}', undefined],
  ];
  for (const [head, id] of cases) assert.equal(sniffRequestId(head), id, head);
});
