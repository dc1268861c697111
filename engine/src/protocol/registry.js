// Every tool is defined once here, with its JSON Schema, by its family's module.
import { compileArguments } from './schema.js';

export class ToolRegistry {
  #tools = new Map();

  // `nonBlank` maps a text member to the sentence that refuses it when it holds
  // only whitespace: our own rule, checked after the schema.
  define({ name, description, inputSchema, nonBlank = {}, handler }) {
    if (this.#tools.has(name)) throw new Error(`tool ${name} defined twice`);
    const schema = { type: 'object', properties: {}, ...inputSchema };
    this.#tools.set(name, {
      name,
      description,
      inputSchema: schema,
      checkArguments: compileArguments(schema),
      nonBlank,
      handler,
    });
  }

  get(name) {
    return this.#tools.get(name);
  }

  list() {
    return [...this.#tools.values()].map(({ name, description, inputSchema }) => ({ name, description, inputSchema }));
  }
}

export const appIdSchema = {
  type: ['string', 'integer'],
  description: 'App Store app id, as decimal text (numbers are accepted too).',
};

export const countrySchema = {
  type: 'string',
  description: 'Two-letter storefront code, for example "US".',
};

export const batchIdSchema = {
  type: 'string',
  description: 'Caller-chosen id of this batch; cancel_batch with the same id stops it.',
};
