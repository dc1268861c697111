// Every tool is defined once here, with its JSON Schema, by its family's module.
// Every text has a length limit and every list a size limit fitted to what it
// holds, so no call can make the engine keep megabytes of one argument.
import { compileArguments, withFaultSentence } from './schema.js';

export class ToolRegistry {
  #tools = new Map();

  // `nonBlank` maps a text member to the sentence that refuses it when it holds
  // only whitespace: our own rule, checked after the schema.
  // `title` and `annotations` are what the user's AI client shows of the tool
  // and how it treats it (asks before a destructive one, retries an idempotent one).
  define({ name, title, description, annotations, inputSchema, nonBlank = {}, handler }) {
    if (this.#tools.has(name)) throw new Error(`tool ${name} defined twice`);
    const schema = { type: 'object', properties: {}, ...inputSchema };
    this.#tools.set(name, {
      name,
      title,
      description,
      annotations,
      inputSchema: schema,
      checkArguments: compileArguments(schema),
      nonBlank,
      handler,
    });
  }

  get(name) {
    return this.#tools.get(name);
  }

  // The title goes in the annotations too: clients of the 2025-03-26 revision read it there.
  list() {
    return [...this.#tools.values()].map(({ name, title, description, annotations, inputSchema }) => ({
      name,
      ...(title === undefined ? {} : { title }),
      description,
      inputSchema,
      ...(annotations === undefined ? {} : { annotations: { ...(title === undefined ? {} : { title }), ...annotations } }),
    }));
  }
}

// The MCP tool hints for the two commonest kinds of tool: one that only reads
// the store or App Store Connect, and one that only reads the engine's own
// records. Keeping notes of what was read (names, ranks, volumes) is no change.
export const READS_STORE = Object.freeze({ readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: true });
export const READS_RECORDS = Object.freeze({ readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false });
// A tool that reads App Store Connect and saves what it read in the engine's own
// database: nothing changes outside, but it is a write, and a client must not take it
// for a plain read. Running it again saves nothing new.
export const IMPORTS_TO_RECORDS = Object.freeze({ readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: true });

// Lists in calls are short; 1000 leaves every caller room for its largest batch.
export const MAX_LIST_ITEMS = 1000;

// Lists that name every tracked keyword at once (a dashboard reading all its histories), so
// that the number of calls does not grow with the watch list. 10,000 keywords of the longest
// kind, escaped, still fit one request line.
export const MAX_KEYWORD_SET = 10_000;

// App ids have at most 19 digits; a little room for surrounding spaces.
export const appIdSchema = withFaultSentence({
  type: ['string', 'integer'],
  maxLength: 32,
  description: 'App Store app id, as decimal text (numbers are accepted too).',
}, 'must be an App Store app id (a positive whole number).');

export const countrySchema = withFaultSentence({
  type: 'string',
  maxLength: 2,
  description: 'Two-letter storefront code, for example "US".',
}, 'must be a two-letter storefront code such as US.');

// A keyword is a few words: 100 characters is the App Store's whole keyword field.
export const keywordSchema = withFaultSentence({
  type: 'string',
  maxLength: 100,
  description: 'A search keyword, at most 100 characters.',
}, 'A keyword can be at most 100 characters.', { whole: true });

export const batchIdSchema = {
  type: 'string',
  maxLength: 200,
  description: 'Caller-chosen id of this batch; cancel_batch with the same id stops it.',
};

// Ids the engine itself handed out (notification ids and the like).
export const recordIdSchema = {
  type: ['string', 'number'],
  maxLength: 200,
};
