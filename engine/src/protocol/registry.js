// Every tool is defined once here, with its JSON Schema, by its family's module.
export class ToolRegistry {
  #tools = new Map();

  define({ name, description, inputSchema, handler }) {
    if (this.#tools.has(name)) throw new Error(`tool ${name} defined twice`);
    this.#tools.set(name, {
      name,
      description,
      inputSchema: { type: 'object', properties: {}, ...inputSchema },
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
