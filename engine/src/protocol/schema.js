// Tool arguments checked against each tool's JSON Schema by ajv, compiled once,
// with the first fault told as a sentence a user can read.
import Ajv from 'ajv';

// Strict: a misspelt keyword in a schema (say "maxLenght") fails at start-up
// instead of quietly checking nothing.
// Verbose errors carry the sub-schema at fault, which is how a schema's own
// sentence is found.
// An either-or of members ("anyOf": [{"required": ["app"]}, …]) names members the branch
// itself does not define, which is the usual way to write it.
const ajv = new Ajv({ strict: true, strictRequired: false, allowUnionTypes: true, allErrors: false, verbose: true });

const OWN_SENTENCES = new WeakMap();

// Gives `schema` its own words for a value that has the right type but not the
// right form ("must be a two-letter storefront code such as US."); kept apart
// from the schema so what callers see of it stays plain JSON Schema. With
// `whole`, the words are the whole sentence, said of the value wherever it is.
export function withFaultSentence(schema, words, { whole = false } = {}) {
  OWN_SENTENCES.set(schema, { words, whole });
  return schema;
}

const TYPE_WORDS = {
  string: 'text',
  integer: 'a whole number',
  number: 'a number',
  boolean: 'true or false',
  array: 'a list',
  object: 'an object',
  null: 'null',
};

// "/apps/0/name" -> "apps[0].name"
function memberName(instancePath) {
  let name = '';
  for (const raw of instancePath.split('/').slice(1)) {
    const part = raw.replace(/~1/g, '/').replace(/~0/g, '~');
    name += /^\d+$/.test(part) ? `[${part}]` : name ? `.${part}` : part;
  }
  return name;
}

function describe(where) {
  return where ? `The argument "${where}"` : 'The arguments';
}

function sentence(error) {
  const where = memberName(error.instancePath);
  const { params } = error;
  const own = OWN_SENTENCES.get(error.parentSchema);
  if (own && error.keyword !== 'type' && error.keyword !== 'required') return own.whole ? own.words : `${describe(where)} ${own.words}`;
  switch (error.keyword) {
    case 'required':
      return `The argument "${where ? `${where}.` : ''}${params.missingProperty}" is missing.`;
    case 'type': {
      const types = Array.isArray(params.type) ? params.type : [params.type];
      return `${describe(where)} must be ${types.map((t) => TYPE_WORDS[t] ?? t).join(' or ')}.`;
    }
    case 'enum':
      return `${describe(where)} must be one of ${params.allowedValues.map((v) => JSON.stringify(v)).join(', ')}.`;
    case 'maxLength':
      return `${describe(where)} must be at most ${params.limit} characters long.`;
    case 'minLength':
      return `${describe(where)} must be at least ${params.limit} characters long.`;
    case 'minimum':
      return `${describe(where)} must be at least ${params.limit}.`;
    case 'maximum':
      return `${describe(where)} must be at most ${params.limit}.`;
    case 'minItems':
      return `${describe(where)} must hold at least ${params.limit} item${params.limit === 1 ? '' : 's'}.`;
    case 'maxItems':
      return `${describe(where)} may hold at most ${params.limit} items.`;
    default:
      return `${describe(where)} ${error.message ?? 'is not valid'}.`;
  }
}

function eitherSentence(either, errors) {
  const missing = errors
    .filter((error) => error.keyword === 'required' && error.instancePath === either.instancePath)
    .map((error) => `"${error.params.missingProperty}"`);
  if (missing.length < 2) return sentence(either);
  const where = memberName(either.instancePath);
  return `${where ? `The argument "${where}" needs` : 'Give'} ${missing.slice(0, -1).join(', ')} or ${missing.at(-1)}.`;
}

// Arguments nested deeper than this are refused: no tool takes such data, and
// code that walks a value (here, the handlers, the database's JSON) could run
// out of stack on it.
export const MAX_ARGUMENT_DEPTH = 64;

// Where a value of the walk below sits, built only for the sentence of a fault.
function pathOf(entry) {
  const parts = [];
  for (let at = entry; at.parent; at = at.parent) parts.push(at.key);
  let name = '';
  for (const part of parts.reverse()) name += typeof part === 'number' ? `[${part}]` : name ? `.${part}` : part;
  return name;
}

// A text with half of a UTF-16 surrogate pair has no UTF-8 form: it could be neither
// stored, sent on nor escaped for a web address, so it is refused by its name here.
// The walk keeps its own stack, so no depth of nesting can exhaust the engine's.
function argumentsFault(args) {
  const broken = (text) => typeof text === 'string' && !text.isWellFormed();
  const fault = (entry) => `${describe(pathOf(entry))} holds a broken character (half of a UTF-16 surrogate pair). Send it as valid Unicode text.`;
  const stack = [{ value: args, parent: null, key: null, depth: 0 }];
  while (stack.length > 0) {
    const entry = stack.pop();
    const { value, depth } = entry;
    if (broken(entry.key) || broken(value)) return fault(entry);
    if (value === null || typeof value !== 'object') continue;
    if (depth >= MAX_ARGUMENT_DEPTH) {
      let top = entry;
      while (top.parent?.parent) top = top.parent;
      return `${describe(pathOf(top))} is nested more than ${MAX_ARGUMENT_DEPTH} levels deep. Send it with fewer levels.`;
    }
    // Pushed last to first, so the first fault in the arguments' own order is the one told.
    const children = [];
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i += 1) children.push({ value: value[i], parent: entry, key: i, depth: depth + 1 });
    } else {
      for (const [name, member] of Object.entries(value)) children.push({ value: member, parent: entry, key: name, depth: depth + 1 });
    }
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push(children[i]);
  }
  return null;
}

// A null for a member the schema names means "not given", as callers send it
// for optional values; a required one then reads as missing.
function withoutNulls(schema, value) {
  if (Array.isArray(value)) {
    return schema?.items ? value.map((item) => withoutNulls(schema.items, item)) : value;
  }
  if (value === null || typeof value !== 'object' || !schema?.properties) return value;
  const copy = {};
  for (const [name, member] of Object.entries(value)) {
    const sub = schema.properties[name];
    if (sub && member === null) continue;
    copy[name] = sub ? withoutNulls(sub, member) : member;
  }
  return copy;
}

// Returns check(value) -> { value, fault }: the arguments as the handler gets
// them, or one sentence naming the first fault.
export function compileArguments(schema) {
  const validate = ajv.compile(schema);
  return (raw) => {
    const value = withoutNulls(schema, raw);
    if (validate(value)) return { value, fault: argumentsFault(value) };
    // An either-or of members ("app" or "developer_id") names them all, not just the first.
    const either = validate.errors.find((error) => error.keyword === 'anyOf');
    return { value, fault: either ? eitherSentence(either, validate.errors) : sentence(validate.errors[0]) };
  };
}

const compiled = new WeakMap();

// Null when `value` fits `schema`, else the sentence; for callers without a registry.
export function checkArguments(schema, value) {
  if (!compiled.has(schema)) compiled.set(schema, compileArguments(schema));
  return compiled.get(schema)(value).fault;
}

// Our own rule, apart from the schemas: a text of only whitespace is no text.
// `rules` maps a member to the sentence that refuses it.
export function blankTextFault(rules, args) {
  for (const [name, message] of Object.entries(rules ?? {})) {
    if (typeof args?.[name] === 'string' && args[name].trim() === '') return message;
  }
  return null;
}
