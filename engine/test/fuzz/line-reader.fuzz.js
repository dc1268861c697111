// Fuzz loop for the input line reader: seeded random streams (long lines, CR,
// CRLF, empty lines, invalid UTF-8) cut into random chunks, checked against a
// split of the whole stream at once. Run `node test/fuzz/line-reader.fuzz.js
// [iterations] [seed]`; it exits non-zero on the first mismatch.
import { pathToFileURL } from 'node:url';
import { LineReader } from '../../src/protocol/line-reader.js';
import { scanMessage } from '../../src/protocol/message-scan.js';

// An oversized line's scan, read in chunks, must match the scan of the whole line.
const scanText = (scan) => JSON.stringify({ ...scan, names: [...scan.names] });

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const FRAGMENTS = [
  Buffer.from('{"jsonrpc":"2.0","id":1,"method":"tools/list"}'),
  Buffer.from('{"params":{"id":2,"t":"a\\"}"},"id":"x"'),
  Buffer.from('"}'),
  Buffer.from(' , "id" : 12'),
  Buffer.from('\r'),
  Buffer.from('\r\n'),
  Buffer.from('\n'),
  Buffer.from('\n\n'),
  Buffer.from('é€😀'),
  Buffer.from([0xff]), // never valid in UTF-8
  Buffer.from([0xc3]), // a lead byte without its continuation
  Buffer.from([0xe2, 0x82]), // a three-byte character cut short
  Buffer.from([0x80, 0xbf]), // continuation bytes alone
  Buffer.from('\x00'),
];

function randomStream(rand, maxLineBytes) {
  const parts = [];
  const count = Math.floor(rand() * 12);
  for (let i = 0; i < count; i += 1) {
    const pick = rand();
    if (pick < 0.45) {
      parts.push(FRAGMENTS[Math.floor(rand() * FRAGMENTS.length)]);
    } else if (pick < 0.75) {
      // Lengths around the limit are where an off-by-one would show.
      const around = maxLineBytes + Math.floor(rand() * 5) - 2;
      parts.push(Buffer.alloc(Math.max(0, around), 0x61 + Math.floor(rand() * 26)));
    } else if (pick < 0.85) {
      parts.push(Buffer.alloc(Math.floor(rand() * maxLineBytes * 4), 0x78));
    } else {
      parts.push(Buffer.from(Array.from({ length: Math.floor(rand() * 16) }, () => Math.floor(rand() * 256))));
    }
  }
  return Buffer.concat(parts);
}

function randomChunks(rand, stream) {
  const chunks = [];
  let at = 0;
  while (at < stream.length) {
    const size = rand() < 0.1 ? 0 : 1 + Math.floor(rand() * (rand() < 0.5 ? 4 : stream.length));
    chunks.push(stream.subarray(at, at + size));
    at += size;
  }
  return chunks;
}

// What the reader must produce, from the whole stream at once.
export function referenceSplit(stream, maxLineBytes, headBytes) {
  const events = [];
  let start = 0;
  for (let nl = stream.indexOf(0x0a); nl !== -1; nl = stream.indexOf(0x0a, start)) {
    const line = stream.subarray(start, nl);
    if (line.length > maxLineBytes) {
      events.push(['oversized', Buffer.from(line.subarray(0, headBytes)).toString('hex'), line.length, scanText(scanMessage(line))]);
    } else {
      const cut = line.length > 0 && line[line.length - 1] === 0x0d ? line.subarray(0, -1) : line;
      events.push(['line', Buffer.from(cut).toString('hex')]);
    }
    start = nl + 1;
  }
  return events;
}

export function readInChunks(chunks, maxLineBytes, headBytes) {
  const events = [];
  let mostHeld = 0;
  const reader = new LineReader({
    maxLineBytes,
    headBytes,
    onLine: (bytes) => events.push(['line', bytes.toString('hex')]),
    onOversized: (head, size, scan) => events.push(['oversized', head.toString('hex'), size, scanText(scan)]),
  });
  for (const chunk of chunks) {
    reader.push(chunk);
    mostHeld = Math.max(mostHeld, reader.bufferedBytes);
  }
  reader.end();
  return { events, mostHeld };
}

// Returns null when every case matched, else a description of the first mismatch.
export function fuzzLineReader({ iterations = 20_000, seed = 20_240_501 } = {}) {
  const rand = mulberry32(seed);
  for (let i = 0; i < iterations; i += 1) {
    const maxLineBytes = 1 + Math.floor(rand() * 64);
    const headBytes = 1 + Math.floor(rand() * 16);
    const stream = randomStream(rand, maxLineBytes);
    const chunks = randomChunks(rand, stream);
    const expected = JSON.stringify(referenceSplit(stream, maxLineBytes, headBytes));
    const { events, mostHeld } = readInChunks(chunks, maxLineBytes, headBytes);
    const actual = JSON.stringify(events);
    const problem = actual !== expected
      ? `expected ${expected}\n  got ${actual}`
      : mostHeld > Math.max(maxLineBytes, headBytes) ? `held ${mostHeld} bytes for one line, limit ${maxLineBytes}` : null;
    if (problem) {
      return `case ${i} (seed ${seed}, limit ${maxLineBytes}, head ${headBytes}, chunks ${JSON.stringify(chunks.map((c) => c.toString('hex')))}):\n  ${problem}`;
    }
  }
  return null;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const iterations = Number.parseInt(process.argv[2] ?? '', 10) || 20_000;
  const seed = Number.parseInt(process.argv[3] ?? '', 10) || 20_240_501;
  const mismatch = fuzzLineReader({ iterations, seed });
  if (mismatch) {
    console.error(`line reader mismatch: ${mismatch}`);
    process.exit(1);
  }
  console.log(`line reader: ${iterations} cases matched (seed ${seed})`);
}
