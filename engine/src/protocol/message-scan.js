// Reads what an input line too long to parse is, from its bytes as they arrive:
// whether it looks like JSON at all, and its top-level members that decide its
// answer ("id", "method", "result", "error"). The scan keeps a few counters and
// at most one short key or id, so a line of any length costs the same memory.
// The members may come in any order: a client may put "id" after its params.

const MAX_KEY_BYTES = 16;
// Longer ids can't be answered from here; such a line is refused with id null.
const MAX_ID_BYTES = 1024;

const SPACE = new Uint8Array(256);
for (const c of [0x20, 0x09, 0x0a, 0x0d]) SPACE[c] = 1;
// Bytes a JSON text may hold outside its strings, besides white space and brackets.
const BARE = new Uint8Array(256);
for (const c of Buffer.from('0123456789+-.eEtruefalsn,:')) BARE[c] = 1;

// The top-level members whose presence decides how a line is answered.
const DECIDING = new Set(['id', 'method', 'result', 'error']);

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COLON = 0x3a;
const COMMA = 0x2c;

// Where the scan is in the top-level object's member list.
const KEY = 1; // before a member's name
const NAME = 2; // inside a member's name
const AFTER_NAME = 3; // between the name and its colon
const VALUE = 4; // before or inside the member's value

export class MessageScan {
  #started = false;
  #top = ''; // 'object', 'array' or '' for anything else
  #broken = false;
  #closed = false;
  #depth = 0;
  #inString = false;
  #escaped = false;
  #member = KEY;
  #name = [];
  #nameTooLong = false;
  #current = null; // the name of the top-level member whose value is being read
  #idBytes = null; // the raw bytes of a top-level "id" value while it is read
  #id = { present: false, raw: null };
  #names = new Set();

  push(bytes) {
    let i = 0;
    while (i < bytes.length && !this.#broken) {
      if (this.#inString && !this.#capturing()) i = this.#skipString(bytes, i);
      else if (!this.#inString && this.#depth > 1) i = this.#skipNested(bytes, i);
      else this.#byte(bytes[i++]);
    }
  }

  // Whether the string being read is a top-level member's name or the id's text.
  #capturing() {
    return this.#top === 'object' && this.#depth === 1 && (this.#member === NAME || this.#idBytes !== null);
  }

  // Values below the top level, outside strings: only their depth matters.
  #skipNested(bytes, from) {
    let depth = this.#depth;
    let i = from;
    for (; i < bytes.length && depth > 1; i += 1) {
      const c = bytes[i];
      if (c === QUOTE) {
        this.#inString = true;
        i += 1;
        break;
      }
      if (c === 0x7b || c === 0x5b) depth += 1;
      else if (c === 0x7d || c === 0x5d) depth -= 1;
      else if (!SPACE[c] && !BARE[c]) {
        this.#broken = true;
        break;
      }
    }
    this.#depth = depth;
    return i;
  }

  // The body of a string nothing is kept of, in one tight loop: most of an
  // oversized line is one long text.
  #skipString(bytes, from) {
    let escaped = this.#escaped;
    for (let i = from; i < bytes.length; i += 1) {
      const c = bytes[i];
      if (c < 0x20) {
        this.#broken = true;
        return bytes.length;
      }
      if (escaped) escaped = false;
      else if (c === BACKSLASH) escaped = true;
      else if (c === QUOTE) {
        this.#escaped = false;
        this.#inString = false;
        return i + 1;
      }
    }
    this.#escaped = escaped;
    return bytes.length;
  }

  // What the whole line was: { json, top, id, hasId, names }, where `json` is false
  // for a line that can't be JSON, `id` a request id that can be answered (text
  // or a whole number below 2^53) or null, and `names` the top-level members seen.
  result() {
    const json = this.#started && !this.#broken && this.#closed;
    const hasId = json && this.#top === 'object' && this.#id.present;
    return { json, top: json ? this.#top : '', hasId, id: hasId ? requestId(this.#id.raw) : null, names: json ? this.#names : new Set() };
  }

  #byte(c) {
    if (this.#inString) {
      this.#stringByte(c);
      return;
    }
    if (SPACE[c]) {
      this.#endBare();
      return;
    }
    if (this.#closed || c < 0x20) {
      this.#broken = true;
      return;
    }
    if (!this.#started) {
      this.#started = true;
      if (c === 0x7b) this.#top = 'object';
      else if (c === 0x5b) this.#top = 'array';
      else {
        this.#broken = true;
        return;
      }
      this.#depth = 1;
      this.#member = KEY;
      return;
    }
    const atTop = this.#top === 'object' && this.#depth === 1;
    if (c === QUOTE) {
      this.#inString = true;
      if (atTop && this.#member === KEY) {
        this.#member = NAME;
        this.#name = [];
        this.#nameTooLong = false;
      } else if (atTop && this.#member === VALUE && this.#current === 'id') {
        this.#idBytes = [c];
      }
      return;
    }
    if (c === 0x7b || c === 0x5b) {
      this.#depth += 1;
      return;
    }
    if (c === 0x7d || c === 0x5d) {
      if (atTop) this.#endValue();
      this.#depth -= 1;
      if (this.#depth === 0) this.#closed = true;
      return;
    }
    if (!BARE[c]) {
      this.#broken = true;
      return;
    }
    if (!atTop) return;
    if (c === COLON) {
      if (this.#member === AFTER_NAME) this.#member = VALUE;
      else this.#broken = true;
    } else if (c === COMMA) {
      this.#endValue();
      this.#member = KEY;
    } else if (this.#member === VALUE && this.#current === 'id') {
      // A number or a literal: read up to the byte that ends it.
      this.#idBytes ??= [];
      if (this.#idBytes.length < MAX_ID_BYTES) this.#idBytes.push(c);
    }
  }

  #stringByte(c) {
    if (c < 0x20) {
      this.#broken = true;
      return;
    }
    const end = !this.#escaped && c === QUOTE;
    this.#escaped = !this.#escaped && c === BACKSLASH;
    if (this.#top !== 'object' || this.#depth !== 1) {
      if (end) this.#inString = false;
      return;
    }
    if (this.#member === NAME) {
      if (end) {
        this.#inString = false;
        this.#current = this.#nameTooLong ? '' : decodeText([QUOTE, ...this.#name, QUOTE]);
        if (DECIDING.has(this.#current)) this.#names.add(this.#current);
        this.#member = AFTER_NAME;
      } else if (this.#name.length < MAX_KEY_BYTES) {
        this.#name.push(c);
      } else {
        this.#nameTooLong = true;
      }
      return;
    }
    if (this.#idBytes && this.#idBytes.length <= MAX_ID_BYTES) this.#idBytes.push(c);
    if (end) this.#inString = false;
  }

  // White space ends a bare number or literal but nothing else.
  #endBare() {
    if (this.#idBytes && this.#idBytes[0] !== QUOTE && !this.#inString) this.#endValue();
  }

  #endValue() {
    if (this.#current === 'id' && this.#idBytes) {
      // As JSON.parse does, the last of repeated members counts.
      this.#id = { present: true, raw: this.#idBytes.length > MAX_ID_BYTES ? null : Buffer.from(this.#idBytes) };
    } else if (this.#current === 'id') {
      // "id" followed by an object or a list: present, but no id to answer with.
      this.#id = { present: true, raw: null };
    }
    this.#idBytes = null;
    this.#current = null;
  }
}

function decodeText(bytes) {
  try {
    return JSON.parse(Buffer.from(bytes).toString('utf8'));
  } catch {
    return null;
  }
}

function requestId(raw) {
  if (!raw) return null;
  let value;
  try {
    value = JSON.parse(raw.toString('utf8'));
  } catch {
    return null;
  }
  return typeof value === 'string' || Number.isSafeInteger(value) ? value : null;
}

// The scan of a whole line at once.
export function scanMessage(bytes) {
  const scan = new MessageScan();
  scan.push(typeof bytes === 'string' ? Buffer.from(bytes, 'utf8') : bytes);
  return scan.result();
}
