// A small JSON Schema checker for tool arguments: enough of the standard for
// our input schemas, with messages a user can read.

const TYPE_WORDS = {
  string: 'text',
  integer: 'a whole number',
  number: 'a number',
  boolean: 'true or false',
  array: 'a list',
  object: 'an object',
  null: 'null',
};

function hasType(value, type) {
  switch (type) {
    case 'string': return typeof value === 'string';
    case 'integer': return Number.isInteger(value);
    case 'number': return typeof value === 'number' && Number.isFinite(value);
    case 'boolean': return typeof value === 'boolean';
    case 'array': return Array.isArray(value);
    case 'object': return value !== null && typeof value === 'object' && !Array.isArray(value);
    case 'null': return value === null;
    default: return true;
  }
}

function describe(where) {
  return where ? `The argument "${where}"` : 'The arguments';
}

// Returns null when `value` fits `schema`, else one sentence naming the first fault.
export function checkArguments(schema, value, where = '') {
  if (!schema) return null;
  if (schema.type) {
    const types = Array.isArray(schema.type) ? schema.type : [schema.type];
    if (!types.some((t) => hasType(value, t))) {
      return `${describe(where)} must be ${types.map((t) => TYPE_WORDS[t] ?? t).join(' or ')}.`;
    }
  }
  if (schema.enum && !schema.enum.includes(value)) {
    return `${describe(where)} must be one of ${schema.enum.map((v) => JSON.stringify(v)).join(', ')}.`;
  }
  if (typeof value === 'string') {
    if (schema.minLength !== undefined && value.trim().length < schema.minLength) return `${describe(where)} must not be empty.`;
    if (schema.maxLength !== undefined && value.length > schema.maxLength) return `${describe(where)} must be at most ${schema.maxLength} characters long.`;
  }
  if (typeof value === 'number') {
    if (schema.minimum !== undefined && value < schema.minimum) return `${describe(where)} must be at least ${schema.minimum}.`;
    if (schema.maximum !== undefined && value > schema.maximum) return `${describe(where)} must be at most ${schema.maximum}.`;
  }
  if (Array.isArray(value)) {
    if (schema.minItems !== undefined && value.length < schema.minItems) return `${describe(where)} must hold at least ${schema.minItems} item${schema.minItems === 1 ? '' : 's'}.`;
    if (schema.maxItems !== undefined && value.length > schema.maxItems) return `${describe(where)} may hold at most ${schema.maxItems} items.`;
    if (schema.items) {
      for (let i = 0; i < value.length; i += 1) {
        const fault = checkArguments(schema.items, value[i], `${where}[${i}]`);
        if (fault) return fault;
      }
    }
  }
  if (hasType(value, 'object')) {
    for (const name of schema.required ?? []) {
      if (value[name] === undefined || value[name] === null) {
        return `The argument "${where ? `${where}.` : ''}${name}" is missing.`;
      }
    }
    for (const [name, sub] of Object.entries(schema.properties ?? {})) {
      if (value[name] === undefined) continue;
      // A null for an optional member means "not given".
      if (value[name] === null && !(schema.required ?? []).includes(name)) continue;
      const fault = checkArguments(sub, value[name], where ? `${where}.${name}` : name);
      if (fault) return fault;
    }
  }
  return null;
}
