// The input line reader: the seeded fuzz loop against a whole-stream split,
// bounded memory for a huge line, and the scan that reads an oversized line's
// request id wherever in the line it stands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fuzzLineReader } from './fuzz/line-reader.fuzz.js';
import { LineReader, DEFAULT_MAX_LINE_BYTES } from '../src/protocol/line-reader.js';
import { MessageScan, scanMessage } from '../src/protocol/message-scan.js';

test('the line reader matches a whole-stream split over 20,000 random chunkings', () => {
  assert.equal(fuzzLineReader({ iterations: 20_000 }), null);
});

test('a line far over the limit is skipped holding no more than the limit', () => {
  const events = [];
  let mostHeld = 0;
  const reader = new LineReader({
    onLine: (bytes) => events.push(bytes.toString()),
    onOversized: (head, size, scan) => events.push({ head: head.toString(), size, scan }),
  });
  const chunk = Buffer.alloc(64 * 1024, 0x78);
  reader.push(Buffer.from('{"id":5,"x":"'));
  for (let sent = 0; sent < 3 * DEFAULT_MAX_LINE_BYTES; sent += chunk.length) {
    reader.push(chunk);
    mostHeld = Math.max(mostHeld, reader.bufferedBytes);
  }
  reader.push(Buffer.from('","id2":1,"id":9}\r\n{"id":6}\n'));
  assert.ok(mostHeld <= DEFAULT_MAX_LINE_BYTES, `held ${mostHeld}`);
  assert.equal(events.length, 2);
  assert.equal(events[0].size, 13 + 3 * DEFAULT_MAX_LINE_BYTES + 18);
  assert.equal(events[0].scan.id, 9, 'the last "id" counts, as JSON.parse reads it');
  assert.equal(events[0].head.length, 4096);
  assert.ok(events[0].head.startsWith('{"id":5,"x":"xxx'));
  assert.equal(events[1], '{"id":6}');
});

test('the scan reads the top-level id, wherever it stands, and tells what the line is', () => {
  const cases = [
    // line, id, hasId, json, top, names
    ['{"jsonrpc":"2.0","id":77,"method":"tools/call","params":{}}', 77, true, true, 'object', 'id,method'],
    ['{"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"id":5,"x":"}"}},"id":"late"}', 'late', true, true, 'object', 'method,id'],
    ['  { "id" : "req-1", "method" : "x" }  \r', 'req-1', true, true, 'object', 'id,method'],
    ['{"id":"a\\"b","method":"x"}', 'a"b', true, true, 'object', 'id,method'],
    ['{"\\u0069d":3,"method":"x"}', 3, true, true, 'object', 'id,method'],
    ['{"method":"x","params":["id",{"id":3}],"id":-4}', -4, true, true, 'object', 'method,id'],
    ['{"method":"x","params":{"id":3}}', null, false, true, 'object', 'method'],
    ['{"id":1.5,"method":"x"}', null, true, true, 'object', 'id,method'],
    ['{"id":9007199254740993,"method":"x"}', null, true, true, 'object', 'id,method'],
    ['{"id":null,"method":"x"}', null, true, true, 'object', 'id,method'],
    ['{"id":{"n":1},"method":"x"}', null, true, true, 'object', 'id,method'],
    ['{"id":7,"result":{}}', 7, true, true, 'object', 'id,result'],
    ['[{"id":1,"method":"x"}]', null, false, true, 'array', ''],
    ['not json at all "id":3,', null, false, false, '', ''],
    ['{"id":3,"method":"x"', null, false, false, '', ''], // cut off
    ['{"id":3,"method":"x"} trailing', null, false, false, '', ''],
    ['{"id":3,"method":"x\tx"}', null, false, false, '', ''], // a raw tab inside a text
    ['{"id":3,"method":"x"}}', null, false, false, '', ''],
    ['{"id":3 : "x"}', null, false, false, '', ''],
  ];
  for (const [line, id, hasId, json, top, names] of cases) {
    const whole = scanMessage(line);
    assert.deepEqual({ ...whole, names: [...whole.names].join(',') }, { id, hasId, json, top, names }, line);
    // Byte by byte, as a slow pipe hands it over, the scan ends the same.
    const scan = new MessageScan();
    for (const byte of Buffer.from(line)) scan.push(Buffer.from([byte]));
    assert.deepEqual(scan.result(), whole, `${line} byte by byte`);
  }
});

// Random messages, with "id" among the members in any order, nested look-alikes and
// escapes, cut into random chunks: the scan reads the id JSON.parse reads.
test('the scan agrees with JSON.parse on 3,000 random messages in random chunks', () => {
  let seed = 7;
  const rand = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const texts = ['x', 'id', 'a"b', 'é€😀', '}]{[', '\\', '\n\t', ''];
  const value = (depth) => {
    const r = rand();
    if (depth > 3 || r < 0.3) return pick([1, -2, 3.5, 1e21, true, false, null, ...texts]);
    if (r < 0.6) return Array.from({ length: Math.floor(rand() * 4) }, () => value(depth + 1));
    return Object.fromEntries(Array.from({ length: Math.floor(rand() * 4) }, () => [pick(['id', 'method', 'k', 'result']), value(depth + 1)]));
  };
  const ids = [0, 42, -7, 2 ** 53, 1.25, 'req', 'é"\\', '', null, true, [1], { id: 1 }];
  for (let i = 0; i < 3000; i += 1) {
    const members = Array.from({ length: Math.floor(rand() * 4) }, () => [pick(['params', 'method', 'jsonrpc', 'k']), value(1)]);
    if (rand() < 0.8) members.splice(Math.floor(rand() * (members.length + 1)), 0, ['id', pick(ids)]);
    let text = JSON.stringify(Object.fromEntries(members));
    if (rand() < 0.3) text = text.replace(/([,:{[])/g, (m) => (rand() < 0.3 ? `${m} ` : m));
    const parsed = JSON.parse(text);
    const bytes = Buffer.from(text);
    const scan = new MessageScan();
    for (let at = 0; at < bytes.length;) {
      const size = 1 + Math.floor(rand() * 12);
      scan.push(bytes.subarray(at, at + size));
      at += size;
    }
    const got = scan.result();
    const expected = typeof parsed.id === 'string' || Number.isSafeInteger(parsed.id) ? parsed.id : null;
    assert.equal(got.json, true, text);
    assert.equal(got.hasId, Object.hasOwn(parsed, 'id'), text);
    assert.equal(got.id, expected, text);
    assert.equal(got.names.has('method'), Object.hasOwn(parsed, 'method'), text);
  }
});
