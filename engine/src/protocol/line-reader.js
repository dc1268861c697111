// Splits a byte stream into lines ended by "\n", dropping one trailing "\r".
// A line longer than the limit is skipped to its end with only its head kept,
// so one huge line costs at most `headBytes` of memory, never its whole size.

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

  // onLine(bytes) gets every line, empty ones too; onOversized(head, size) gets
  // the first bytes and the full length (without "\n") of each line over the limit.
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
    this.#skipped = this.#size + slice.length;
    this.#skipping = true;
    this.#parts = [];
    this.#size = 0;
  }

  #finishLine() {
    if (this.#skipping) {
      const head = this.#head;
      const size = this.#skipped;
      this.#reset();
      this.onOversized(head, size);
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
  }
}

function skipSpace(text, i) {
  while (i < text.length && /\s/.test(text[i])) i += 1;
  return i;
}

// Index just past the closing quote of the string that opens at `start`, or -1.
function stringEnd(text, start) {
  for (let i = start + 1; i < text.length; i += 1) {
    if (text[i] === '\\') i += 1;
    else if (text[i] === '"') return i + 1;
  }
  return -1;
}

// The "id" member of a top-level JSON object, read from the start of its text
// only. Members of nested objects (a tool's own "id" argument) never count.
export function sniffRequestId(text) {
  let i = skipSpace(text, 0);
  if (text[i] !== '{') return undefined;
  let depth = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"') {
      const end = stringEnd(text, i);
      if (end === -1) return undefined;
      if (depth === 1 && text.slice(i, end) === '"id"') {
        let j = skipSpace(text, end);
        if (text[j] === ':') {
          j = skipSpace(text, j + 1);
          if (text[j] === '"') {
            const close = stringEnd(text, j);
            if (close === -1) return undefined;
            try {
              return JSON.parse(text.slice(j, close));
            } catch {
              return undefined;
            }
          }
          const number = /^-?\d+(?=[\s,}])/.exec(text.slice(j, j + 24));
          if (!number) return undefined;
          const id = Number(number[0]);
          return Number.isSafeInteger(id) ? id : undefined;
        }
      }
      i = end;
      continue;
    }
    if (c === '{' || c === '[') depth += 1;
    else if (c === '}' || c === ']') depth -= 1;
    i += 1;
  }
  return undefined;
}
