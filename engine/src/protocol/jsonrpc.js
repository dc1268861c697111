// What one input message is, before the MCP server sees it: a request, a
// notification, a response, or a fault answered here with a JSON-RPC error in
// one sentence. The server itself would drop a malformed line without a word
// and answer bad params with -32603 and a dump of validator issues.
import { CallToolRequestSchema, InitializeRequestSchema, ListToolsRequestSchema, PingRequestSchema } from '@modelcontextprotocol/sdk/types.js';

export const PARSE_ERROR = -32700;
export const INVALID_REQUEST = -32600;
export const INVALID_PARAMS = -32602;

// The requests this engine answers, with the params each one takes.
const REQUEST_SCHEMAS = new Map([
  ['initialize', InitializeRequestSchema],
  ['ping', PingRequestSchema],
  ['tools/list', ListToolsRequestSchema],
  ['tools/call', CallToolRequestSchema],
]);

// Methods whose requests classify() checks in full against their own schema.
export const SERVED_METHODS = new Set(REQUEST_SCHEMAS.keys());

// MCP ids are text or whole numbers, never null; 2^53 and above can't be told
// apart once read, so they can't be answered either.
export function isRequestId(id) {
  return typeof id === 'string' || Number.isSafeInteger(id);
}

// One key per id, so the number 1 and the text "1" stay two requests.
export function idKey(id) {
  return `${typeof id}:${id}`;
}

export function errorReply(id, code, message) {
  return { jsonrpc: '2.0', id, error: { code, message } };
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

const TYPE_WORDS = {
  string: 'text',
  number: 'a number',
  int: 'a whole number',
  boolean: 'true or false',
  object: 'an object',
  record: 'an object',
  array: 'a list',
};

function valueAt(root, path) {
  let value = root;
  for (const part of path) value = value === null || typeof value !== 'object' ? undefined : value[part];
  return value;
}

// The types an issue asks for, the branches of a union included.
function expectedTypes(issue) {
  if (issue.code === 'invalid_type') return [issue.expected];
  if (issue.code === 'invalid_union') {
    return issue.errors.flatMap((branch) => (branch.length === 1 && branch[0].path.length === 0 ? expectedTypes(branch[0]) : []));
  }
  return [];
}

// 'Invalid params: the initialize request's "protocolVersion" is missing.', from the first issue.
function paramsSentence(method, issue, request) {
  const path = issue.path[0] === 'params' ? issue.path.slice(1) : issue.path;
  const where = path.length > 0 ? `"${path.join('.')}"` : 'params';
  const subject = `Invalid params: the ${method} request's ${where}`;
  if (valueAt(request.params, path) === undefined && issue.code === 'invalid_type') return `${subject} ${path.length > 0 ? 'is' : 'are'} missing.`;
  const types = [...new Set(expectedTypes(issue).map((t) => TYPE_WORDS[t] ?? t))];
  if (types.length > 0) return `${subject} must be ${types.join(' or ')}.`;
  return `${subject} is not valid (${String(issue.message).split('\n')[0]}).`;
}

// Null when the request's params fit its method (or the method is one this
// engine doesn't serve: the server answers that), else the sentence.
export function paramsFault(request) {
  const schema = REQUEST_SCHEMAS.get(request.method);
  if (!schema) return null;
  const parsed = schema.safeParse(request);
  return parsed.success ? null : paramsSentence(request.method, parsed.error.issues[0], request);
}

// Sorts one parsed message (not a batch) into
//   { kind: 'request' | 'notification' | 'response', message } with only the
//   JSON-RPC members (the server refuses any other), or
//   { kind: 'fault', reply } for a message that gets a JSON-RPC error instead, or
//   { kind: 'ignored', why } for a malformed response, which is never answered.
export function classify(value) {
  if (!isObject(value)) {
    return { kind: 'fault', reply: errorReply(null, INVALID_REQUEST, 'Invalid request: a message must be a JSON object.') };
  }
  const hasId = Object.hasOwn(value, 'id');
  const id = hasId && isRequestId(value.id) ? value.id : null;
  const invalid = (replyId, words) => ({ kind: 'fault', reply: errorReply(replyId, INVALID_REQUEST, `Invalid request: ${words}`) });
  if (value.jsonrpc !== '2.0') return invalid(id, 'the "jsonrpc" member must be "2.0".');

  if (Object.hasOwn(value, 'method')) {
    if (typeof value.method !== 'string') return invalid(id, 'the "method" member must be text.');
    if (hasId && id === null) {
      return invalid(null, value.id === null ? 'the "id" member must not be null.' : 'the "id" member must be text or a whole number below 2^53.');
    }
    // "params": null is read as no params, as sloppy clients send it.
    const hasParams = Object.hasOwn(value, 'params') && value.params !== null;
    if (hasParams && typeof value.params !== 'object') {
      return invalid(id, 'the "params" member must be an object.');
    }
    const message = { jsonrpc: '2.0', ...(hasId ? { id } : {}), method: value.method, ...(hasParams ? { params: value.params } : {}) };
    if (!hasId) return { kind: 'notification', message };
    if (hasParams && !isObject(value.params)) {
      return { kind: 'fault', reply: errorReply(id, INVALID_PARAMS, `Invalid params: the ${value.method} request's params must be an object, not a list.`) };
    }
    const fault = paramsFault(message);
    if (fault) return { kind: 'fault', reply: errorReply(id, INVALID_PARAMS, fault) };
    return { kind: 'request', message };
  }

  const hasResult = Object.hasOwn(value, 'result');
  const hasError = Object.hasOwn(value, 'error');
  if (hasResult || hasError) {
    // A response is never answered, whatever is wrong with it.
    if (!hasId || hasResult === hasError) return { kind: 'ignored', why: 'a response without an id, or with both "result" and "error"' };
    return { kind: 'response', message: { jsonrpc: '2.0', id: value.id, ...(hasResult ? { result: value.result } : { error: value.error }) } };
  }
  return invalid(id, 'the message has no "method", so it is neither a request nor a notification.');
}
