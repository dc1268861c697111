// The MCP transport over our own input and output: one JSON message per line.
// Input lines are bounded, so one oversized message is refused on its own
// instead of closing the session; output waits for one "drain" at a time.
import { JSONRPCMessageSchema } from '@modelcontextprotocol/sdk/types.js';
import { LineReader, DEFAULT_MAX_LINE_BYTES, sniffRequestId } from './line-reader.js';

// JSON-RPC "Invalid Request": the message never reached a handler.
export const REQUEST_TOO_LARGE_RPC_CODE = -32600;

export class LineTransport {
  #queue = [];
  #waitingForDrain = false;
  #started = false;
  #flushWaiters = [];

  constructor({ input = process.stdin, output = process.stdout, maxLineBytes = DEFAULT_MAX_LINE_BYTES, log = () => {} } = {}) {
    this.input = input;
    this.output = output;
    this.log = log;
    this.reader = new LineReader({
      maxLineBytes,
      onLine: (bytes) => this.#onLine(bytes),
      onOversized: (head, size) => this.#onOversized(head, size),
    });
    this.onmessage = undefined;
    this.onclose = undefined;
    this.onerror = undefined;
    this.onData = (chunk) => this.reader.push(typeof chunk === 'string' ? Buffer.from(chunk, 'utf8') : chunk);
    this.onEnd = () => this.reader.end();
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
  send(message) {
    return new Promise((resolve) => {
      this.#queue.push({ line: `${JSON.stringify(message)}\n`, resolve });
      this.#flush();
    });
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
    this.onclose?.();
  }

  #flush() {
    while (!this.#waitingForDrain && this.#queue.length > 0) {
      const { line, resolve } = this.#queue.shift();
      if (this.output.write(line)) {
        resolve();
        continue;
      }
      this.#waitingForDrain = true;
      this.output.once('drain', () => {
        this.#waitingForDrain = false;
        resolve();
        this.#flush();
      });
    }
    if (!this.#waitingForDrain && this.#queue.length === 0) {
      for (const waiter of this.#flushWaiters.splice(0)) waiter();
    }
  }

  #onLine(bytes) {
    if (bytes.length === 0) return;
    let message;
    try {
      message = JSONRPCMessageSchema.parse(JSON.parse(bytes.toString('utf8')));
    } catch (err) {
      // Lines that are not protocol messages are dropped.
      this.onerror?.(err);
      return;
    }
    this.onmessage?.(message);
  }

  #onOversized(head, size) {
    const id = sniffRequestId(head.toString('utf8'));
    this.log(`dropped an input message of ${size} bytes: over the limit of ${this.reader.maxLineBytes} bytes${id === undefined ? '' : ` (request id ${JSON.stringify(id)})`}`);
    if (id === undefined) return;
    this.send({
      jsonrpc: '2.0',
      id,
      error: {
        code: REQUEST_TOO_LARGE_RPC_CODE,
        message: `Request too large: the message of ${size} bytes is over the engine's limit of ${this.reader.maxLineBytes} bytes. Send less data in one call.`,
      },
    });
  }
}
