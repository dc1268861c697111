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
// from the schema so what callers see of it stays plain JSON Schema.
export function withFaultSentence(schema, words) {
  OWN_SENTENCES.set(schema, words);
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
  if (own && error.keyword !== 'type' && error.keyword !== 'required') return `${describe(where)} ${own}`;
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

// A text with half of a UTF-16 surrogate pair has no UTF-8 form: it could be neither
// stored, sent on nor escaped for a web address, so it is refused by its name here.
function brokenTextFault(value, where = '') {
  const broken = (text) => typeof text === 'string' && !text.isWellFormed();
  const fault = (at) => `${describe(at)} holds a broken character (half of a UTF-16 surrogate pair). Send it as valid Unicode text.`;
  if (broken(value)) return fault(where);
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i += 1) {
      const found = brokenTextFault(value[i], `${where}[${i}]`);
      if (found) return found;
    }
  } else if (value !== null && typeof value === 'object') {
    for (const [name, member] of Object.entries(value)) {
      const at = where ? `${where}.${name}` : name;
      if (broken(name)) return fault(at);
      const found = brokenTextFault(member, at);
      if (found) return found;
    }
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
    if (validate(value)) return { value, fault: brokenTextFault(value) };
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
