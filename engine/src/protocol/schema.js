// Tool arguments checked against each tool's JSON Schema by ajv, compiled once,
// with the first fault told as a sentence a user can read.
import Ajv from 'ajv';

// Strict: a misspelt keyword in a schema (say "maxLenght") fails at start-up
// instead of quietly checking nothing.
// Verbose errors carry the sub-schema at fault, which is how a schema's own
// sentence is found.
const ajv = new Ajv({ strict: true, allowUnionTypes: true, allErrors: false, verbose: true });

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
    return validate(value) ? { value, fault: null } : { value, fault: sentence(validate.errors[0]) };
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
