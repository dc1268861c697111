// The MCP result envelope: the tool's value as JSON text in the first content
// item, cut to the response limit so it always stays valid JSON.

export function successResult(value, limit) {
  return { content: [{ type: 'text', text: constantText(value, limit) ?? fitToLimit(value, limit) }] };
}

// Answers that never change, frozen all the way down: their text is made once per limit.
const CONSTANT_TEXTS = new WeakMap();

function deepFreeze(value) {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    for (const member of Object.values(value)) deepFreeze(member);
    Object.freeze(value);
  }
  return value;
}

// Marks `value` as an answer that never changes (and freezes it, so nothing can change it).
export function constantAnswer(value) {
  deepFreeze(value);
  if (!CONSTANT_TEXTS.has(value)) CONSTANT_TEXTS.set(value, new Map());
  return value;
}

function constantText(value, limit) {
  const texts = value !== null && typeof value === 'object' ? CONSTANT_TEXTS.get(value) : undefined;
  if (!texts) return undefined;
  let text = texts.get(limit);
  if (text === undefined) {
    text = fitToLimit(value, limit);
    texts.set(limit, text);
  }
  return text;
}

export function errorResult(toolError, operationId) {
  const error = { code: toolError.code, message: toolError.message, hint: toolError.hint ?? '' };
  if (toolError.detail !== undefined) error.detail = toolError.detail;
  return {
    content: [{ type: 'text', text: JSON.stringify({ error, operation_id: operationId }) }],
    isError: true,
  };
}

// Serialised length of `node` (as JSON.stringify would write it). Along the way
// the largest non-empty array or text is noted in `best`; `frozen` marks the
// top-level "meta", which is never cut.
function measure(node, holder, key, best, frozen) {
  if (node === null || typeof node !== 'object') {
    const size = JSON.stringify(node ?? null).length;
    if (!frozen && typeof node === 'string' && node.length > 0 && size > best.size) {
      Object.assign(best, { size, array: null, sizes: null, holder, key });
    }
    return size;
  }
  if (Array.isArray(node)) {
    const sizes = node.map((item, i) => measure(item, node, i, best, frozen));
    const size = 2 + sizes.reduce((a, b) => a + b, 0) + Math.max(0, node.length - 1);
    if (!frozen && node.length > 0 && size > best.size) {
      Object.assign(best, { size, array: node, sizes, holder: null, key: null });
    }
    return size;
  }
  let size = 2;
  let count = 0;
  for (const [k, value] of Object.entries(node)) {
    if (value === undefined || typeof value === 'function') continue;
    size += JSON.stringify(k).length + 1 + measure(value, node, k, best, frozen || (node === best.root && k === 'meta'));
    count += 1;
  }
  return size + Math.max(0, count - 1);
}

function cutText(text, by) {
  let end = Math.max(0, text.length - by - 1);
  const code = text.charCodeAt(end - 1);
  if (end > 0 && code >= 0xd800 && code <= 0xdbff) end -= 1; // never split a surrogate pair
  return end > 0 ? `${text.slice(0, end)}…` : '';
}

// Returns JSON text of at most `limit` characters. A value that needs cutting
// loses array tails and text ends and gains "meta":{"truncated":true}.
export function fitToLimit(value, limit) {
  const text = JSON.stringify(value ?? null);
  if (text.length <= limit) return text;

  const isObject = value !== null && typeof value === 'object' && !Array.isArray(value);
  const root = isObject ? structuredClone(value) : { result: structuredClone(value) };
  root.meta = { ...(root.meta && typeof root.meta === 'object' ? root.meta : {}), truncated: true };

  for (;;) {
    const best = { size: 0, array: null, sizes: null, holder: null, key: null, root };
    const size = measure(root, null, null, best, false);
    if (size <= limit) return JSON.stringify(root);
    const over = size - limit;
    if (best.array) {
      let removed = 0;
      while (best.array.length > 0 && removed < over) {
        removed += best.sizes.pop() + 1;
        best.array.pop();
      }
    } else if (best.holder) {
      best.holder[best.key] = cutText(best.holder[best.key], over);
    } else {
      return JSON.stringify({ meta: { truncated: true } });
    }
  }
}
