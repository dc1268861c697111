// Splits a byte stream into lines ended by "\n", dropping one trailing "\r".
// A line longer than the limit is skipped to its end with only its head kept
// and its bytes scanned as they pass, so one huge line costs at most `headBytes`
// of memory, never its whole size.
import { MessageScan } from './message-scan.js';

export const DEFAULT_MAX_LINE_BYTES = 8 * 1024 * 1024;
export const DEFAULT_HEAD_BYTES = 4096;

const LF = 0x0a;
const CR = 0x0d;

export class LineReader {
  #parts = [];
  #size = 0;
  #skipping = false;
  #skipped = 0;
  #head = null;
  #scan = null;

  // onLine(bytes) gets every line, empty ones too; onOversized(head, size, scan) gets
  // the first bytes, the full length (without "\n") and the scan (message-scan.js)
  // of each line over the limit.
  constructor({ maxLineBytes = DEFAULT_MAX_LINE_BYTES, headBytes = DEFAULT_HEAD_BYTES, onLine, onOversized = () => {} }) {
    this.maxLineBytes = maxLineBytes;
    this.headBytes = headBytes;
    this.onLine = onLine;
    this.onOversized = onOversized;
  }

  push(chunk) {
    let start = 0;
    while (start < chunk.length) {
      const newline = chunk.indexOf(LF, start);
      this.#take(chunk.subarray(start, newline === -1 ? chunk.length : newline));
      if (newline === -1) return;
      this.#finishLine();
      start = newline + 1;
    }
  }

  // Bytes after the last "\n" are no line: the writer stopped in the middle of one.
  end() {
    this.#reset();
  }

  // What is held for the line being read; stays within the limit however long the line.
  get bufferedBytes() {
    return this.#size + (this.#head?.length ?? 0);
  }

  #take(slice) {
    if (slice.length === 0) return;
    if (this.#skipping) {
      if (this.#head.length < this.headBytes) {
        this.#head = Buffer.concat([this.#head, slice.subarray(0, this.headBytes - this.#head.length)]);
      }
      this.#skipped += slice.length;
      this.#scan.push(slice);
      return;
    }
    if (this.#size + slice.length <= this.maxLineBytes) {
      this.#parts.push(slice);
      this.#size += slice.length;
      return;
    }
    const head = [];
    let wanted = this.headBytes;
    for (const part of [...this.#parts, slice]) {
      if (wanted <= 0) break;
      head.push(part.subarray(0, wanted));
      wanted -= head[head.length - 1].length;
    }
    this.#head = Buffer.concat(head); // a copy: the chunks it came from can go
    this.#scan = new MessageScan();
    for (const part of this.#parts) this.#scan.push(part);
    this.#scan.push(slice);
    this.#skipped = this.#size + slice.length;
    this.#skipping = true;
    this.#parts = [];
    this.#size = 0;
  }

  #finishLine() {
    if (this.#skipping) {
      const head = this.#head;
      const size = this.#skipped;
      const scan = this.#scan.result();
      this.#reset();
      this.onOversized(head, size, scan);
      return;
    }
    let line = this.#parts.length === 1 ? this.#parts[0] : Buffer.concat(this.#parts, this.#size);
    this.#reset();
    if (line.length > 0 && line[line.length - 1] === CR) line = line.subarray(0, line.length - 1);
    this.onLine(line);
  }

  #reset() {
    this.#parts = [];
    this.#size = 0;
    this.#skipping = false;
    this.#skipped = 0;
    this.#head = null;
    this.#scan = null;
  }
}
