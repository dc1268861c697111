// The MCP transport over our own input and output: one JSON message per line.
// Input lines are bounded, so one oversized message is refused on its own
// instead of closing the session; output waits for one "drain" at a time.
// Memory stays bounded for a client that doesn't read its answers: while the
// unwritten output is over a bound, no more input is read or taken, until the
// output drains; nothing is dropped.
// Every line that is not a message gets a JSON-RPC error; batches are taken in
// the protocol revisions that have them.
import { JSONRPCMessageSchema } from '@modelcontextprotocol/sdk/types.js';
import { LineReader, DEFAULT_MAX_LINE_BYTES } from './line-reader.js';
import { classify, errorReply, idKey, isRequestId, INVALID_REQUEST, PARSE_ERROR, SERVED_METHODS } from './jsonrpc.js';

// JSON-RPC "Invalid Request": the message never reached a handler.
export const REQUEST_TOO_LARGE_RPC_CODE = INVALID_REQUEST;

// 2025-03-26 added JSON-RPC batches and 2025-06-18 took them out again.
export const BATCH_VERSIONS = new Set(['2025-03-26']);

// Unwritten output over this stops the input until the output drains.
export const DEFAULT_MAX_UNWRITTEN_BYTES = 4 * 1024 * 1024;
// Lines taken in one turn of the event loop: the answers of quick requests are
// written before the next turn, so the bound is checked between turns.
const LINES_PER_TURN = 64;

const ALREADY_WAITING = 'Invalid request: this id is already waiting for its answer.';

const isResponse = (message) => message.id !== undefined && message.method === undefined && (message.result !== undefined || message.error !== undefined);

export class LineTransport {
  #queue = [];
  #queuedChars = 0;
  #waitingForDrain = false;
  // Input lines read and not yet taken, each a function that takes it, from #heldAt on.
  #held = [];
  #heldAt = 0;
  #takeScheduled = false;
  #inputPaused = false;
  #inputEnded = false;
  #pausedBefore = false;
  #started = false;
  #initializeKey = null;
  // Request id key -> the batch whose reply waits for its answer.
  #batchOf = new Map();
  // Keys of every request handed to the server and not yet answered or cancelled: a
  // second request under one of them could not be told apart from the first.
  #pending = new Set();
  #flushWaiters = [];

  constructor({ input = process.stdin, output = process.stdout, maxLineBytes = DEFAULT_MAX_LINE_BYTES, maxUnwrittenBytes = DEFAULT_MAX_UNWRITTEN_BYTES, log = () => {} } = {}) {
    this.input = input;
    this.output = output;
    this.log = log;
    this.maxUnwrittenBytes = maxUnwrittenBytes;
    this.reader = new LineReader({
      maxLineBytes,
      onLine: (bytes) => this.#held.push(() => this.#onLine(bytes)),
      onOversized: (head, size, scan) => this.#held.push(() => this.#onOversized(size, scan)),
    });
    // The protocol revision the initialize answer agreed on.
    this.protocolVersion = null;
    this.onmessage = undefined;
    this.onclose = undefined;
    this.onerror = undefined;
    // Called once the input has ended and every line of it was taken.
    this.oninputend = undefined;
    this.onData = (chunk) => {
      this.reader.push(typeof chunk === 'string' ? Buffer.from(chunk, 'utf8') : chunk);
      this.#takeHeld();
    };
    this.onEnd = () => {
      this.reader.end();
      this.#inputEnded = true;
      this.#takeHeld();
    };
    this.onInputError = (err) => this.onerror?.(err);
  }

  async start() {
    if (this.#started) throw new Error('the transport is already started');
    this.#started = true;
    this.input.on('data', this.onData);
    this.input.on('end', this.onEnd);
    this.input.on('error', this.onInputError);
  }

  // Resolves once the line is handed to the output, or after the drain it waited for.
  // The answer to a request of a batch waits for the batch's other answers.
  send(message) {
    if (isResponse(message)) {
      const key = idKey(message.id);
      this.#pending.delete(key);
      if (key === this.#initializeKey && typeof message.result?.protocolVersion === 'string') {
        this.protocolVersion = message.result.protocolVersion;
        this.#initializeKey = null;
      }
      const batch = this.#batchOf.get(key);
      if (batch) {
        this.#batchOf.delete(key);
        batch.waiting.delete(key);
        batch.replies.push(message);
        this.#finishBatch(batch);
        return Promise.resolve();
      }
    }
    return this.#write(message);
  }

  #write(message) {
    return new Promise((resolve) => {
      const line = `${JSON.stringify(message)}\n`;
      this.#queue.push({ line, resolve });
      this.#queuedChars += line.length;
      this.#flush();
    });
  }

  // Output handed to send() that the other side has not read yet: what waits
  // here and what the output stream holds.
  get unwrittenBytes() {
    return this.#queuedChars + (this.output.writableLength ?? 0);
  }

  // Whether input is being read; false while the output waits to be read.
  get reading() {
    return !this.#inputPaused;
  }

  #overBound() {
    return this.unwrittenBytes > this.maxUnwrittenBytes;
  }

  // Takes the lines read so far, a few each turn, while the output is under its
  // bound; input is read again only once every line read is taken.
  #takeHeld() {
    this.#takeScheduled = false;
    let taken = 0;
    while (this.#heldAt < this.#held.length && taken < LINES_PER_TURN && !this.#overBound()) {
      const take = this.#held[this.#heldAt];
      this.#held[this.#heldAt] = undefined;
      this.#heldAt += 1;
      taken += 1;
      take();
    }
    const left = this.#heldAt < this.#held.length;
    if (!left) {
      this.#held = [];
      this.#heldAt = 0;
    }
    if (left || this.#overBound()) {
      if (!this.#inputPaused) {
        this.#inputPaused = true;
        this.input.pause();
      }
      // A slow reader may stop and start the input often: told once a session.
      if (this.#overBound() && !this.#pausedBefore) {
        this.#pausedBefore = true;
        this.log(`input paused while ${this.unwrittenBytes} bytes of answers wait to be read (told once)`);
      }
      // Quick answers come before the next turn; a drain takes up the rest.
      if (left && !this.#overBound() && !this.#takeScheduled) {
        this.#takeScheduled = true;
        setImmediate(() => this.#takeHeld());
      }
      return;
    }
    if (this.#inputPaused) {
      this.#inputPaused = false;
      this.input.resume();
    }
    if (this.#inputEnded) {
      this.#inputEnded = false;
      setImmediate(() => this.oninputend?.());
    }
  }

  // Lines handed to send() that the output has not taken yet.
  get queuedLines() {
    return this.#queue.length;
  }

  // Resolves once every line handed to send() so far has been written out, so
  // a process that exits then loses no answer to a reader that is slow to read.
  flushed() {
    return new Promise((resolve) => {
      this.#flushWaiters.push(() => this.output.write('', () => resolve()));
      this.#flush();
    });
  }

  async close() {
    this.input.off('data', this.onData);
    this.input.off('end', this.onEnd);
    this.input.off('error', this.onInputError);
    this.reader.end();
    this.#held = [];
    this.#heldAt = 0;
    this.#batchOf.clear();
    this.#pending.clear();
    this.onclose?.();
  }

  #flush() {
    while (!this.#waitingForDrain && this.#queue.length > 0) {
      const { line, resolve } = this.#queue.shift();
      this.#queuedChars -= line.length;
      if (this.output.write(line)) {
        resolve();
        continue;
      }
      this.#waitingForDrain = true;
      this.output.once('drain', () => {
        this.#waitingForDrain = false;
        resolve();
        this.#flush();
        if (this.#inputPaused && !this.#takeScheduled) this.#takeHeld();
      });
    }
    if (!this.#waitingForDrain && this.#queue.length === 0) {
      for (const waiter of this.#flushWaiters.splice(0)) waiter();
    }
  }

  #onLine(bytes) {
    const text = bytes.toString('utf8');
    if (text.trim() === '') return;
    let value;
    try {
      value = JSON.parse(text);
    } catch (err) {
      this.log(`refused an input line that is not JSON: ${err.message}`);
      this.#write(errorReply(null, PARSE_ERROR, 'Parse error: the line is not valid JSON.'));
      return;
    }
    if (Array.isArray(value)) this.#onBatch(value);
    else this.#take(value, null);
  }

  // Hands one message to the server; a fault is answered here (or, in a
  // batch, added to the batch's reply).
  #take(value, batch) {
    const sorted = classify(value);
    if (sorted.kind === 'fault') {
      this.log(`refused an input message: ${sorted.reply.error.message}`);
      if (batch) batch.replies.push(sorted.reply);
      else this.#write(sorted.reply);
      return;
    }
    if (sorted.kind === 'ignored') {
      this.log(`ignored an input message: ${sorted.why}`);
      return;
    }
    // A request of a method this engine serves was checked against that method's own schema
    // by classify(), which covers every JSON-RPC rule, so it is not parsed a second time.
    let message = sorted.message;
    if (!(sorted.kind === 'request' && SERVED_METHODS.has(message.method))) {
      const checked = JSONRPCMessageSchema.safeParse(sorted.message);
      if (!checked.success) {
        // Only a response or notification gets here, and neither is ever answered.
        this.log(`ignored an input ${sorted.kind} the protocol library does not read (${sorted.message.method ?? 'no method'})`);
        return;
      }
      message = checked.data;
    }
    if (sorted.kind === 'request') {
      const key = idKey(message.id);
      if (this.#pending.has(key)) {
        this.log(`refused a request whose id ${JSON.stringify(message.id)} is already waiting for its answer`);
        const reply = errorReply(message.id, INVALID_REQUEST, ALREADY_WAITING);
        if (batch) batch.replies.push(reply);
        else this.#write(reply);
        return;
      }
      this.#pending.add(key);
      if (message.method === 'initialize') this.#initializeKey = key;
      if (batch) {
        batch.waiting.add(key);
        this.#batchOf.set(key, batch);
      }
    } else if (sorted.kind === 'notification' && message.method === 'notifications/cancelled') {
      // A cancelled request gets no answer, so its batch no longer waits for one.
      this.#forget(message.params?.requestId);
    }
    this.onmessage?.(message);
  }

  #onBatch(items) {
    const refuse = (words) => {
      this.log(`refused an input batch: ${words}`);
      this.#write(errorReply(null, INVALID_REQUEST, `Invalid request: ${words}`));
    };
    if (!BATCH_VERSIONS.has(this.protocolVersion)) {
      refuse(this.protocolVersion
        ? `protocol version ${this.protocolVersion} has no batches; send one message per line.`
        : 'a batch is taken only after initialize agreed on protocol version 2025-03-26; send one message per line.');
      return;
    }
    if (items.length === 0) {
      refuse('the batch is empty.');
      return;
    }
    const batch = { waiting: new Set(), replies: [], open: true };
    const seen = new Set();
    for (const item of items) {
      const id = item?.id;
      const key = typeof item?.method === 'string' && isRequestId(id) ? idKey(id) : null;
      if (item?.method === 'initialize') {
        batch.replies.push(errorReply(key ? id : null, INVALID_REQUEST, 'Invalid request: initialize must be sent on its own, not in a batch.'));
      } else if (key && seen.has(key)) {
        batch.replies.push(errorReply(id, INVALID_REQUEST, ALREADY_WAITING));
      } else {
        if (key) seen.add(key);
        this.#take(item, batch);
      }
    }
    batch.open = false;
    this.#finishBatch(batch);
  }

  #forget(requestId) {
    if (requestId === undefined) return;
    const key = idKey(requestId);
    // The server drops the request after this line has been read; until then a new
    // request under its id would be taken for the one cancelled.
    setImmediate(() => this.#pending.delete(key));
    const batch = this.#batchOf.get(key);
    if (!batch) return;
    this.#batchOf.delete(key);
    batch.waiting.delete(key);
    this.#finishBatch(batch);
  }

  // One line with every answer of the batch once the last is in; a batch of
  // notifications alone gets none.
  #finishBatch(batch) {
    if (batch.open || batch.waiting.size > 0) return;
    if (batch.replies.length > 0) this.#write(batch.replies);
    batch.replies = [];
  }

  // The line is answered as it would be if it were short, from a scan of its
  // bytes: a request by its id, a notification or a response not at all, and
  // anything else with id null.
  #onOversized(size, scan) {
    const limit = this.reader.maxLineBytes;
    const silent = scan.top === 'object' && !scan.hasId && scan.names.has('method');
    const response = scan.top === 'object' && !scan.names.has('method') && (scan.names.has('result') || scan.names.has('error'));
    const what = !scan.json ? 'not JSON' : silent ? 'a notification' : response ? 'a response' : scan.id === null ? 'no request id' : `request id ${JSON.stringify(scan.id)}`;
    this.log(`dropped an input message of ${size} bytes: over the limit of ${limit} bytes (${what})`);
    if (silent || response) return;
    if (!scan.json) {
      this.#write(errorReply(null, PARSE_ERROR, `Parse error: the line of ${size} bytes is not valid JSON, and is over the engine's limit of ${limit} bytes.`));
      return;
    }
    this.#write(errorReply(scan.id, REQUEST_TOO_LARGE_RPC_CODE, `Request too large: the message of ${size} bytes is over the engine's limit of ${limit} bytes. Send less data in one call.`));
  }
}
