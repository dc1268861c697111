// Change batches: the listing editor's many changes across languages, staged
// as one proposal and written, retried or undone as one step. Proposing and
// reading are open to every caller; the steps and discarding are in the
// approval set (protocol/gate.js), so only the user, from the app, runs them.
import { appIdSchema, batchIdSchema, MAX_LIST_ITEMS, READS_RECORDS } from '../protocol/registry.js';
import { FIELDS } from '../changes/fields.js';
import { proposeBatch, listBatches, getBatch, discardBatch, runBatchStep } from '../changes/batches.js';

const fieldKeys = Object.keys(FIELDS);
const changeBatchIdSchema = { type: ['string', 'number'], maxLength: 100, description: 'The id of a change batch, as propose_bulk_listing_change gave it.' };
// Room for an over-limit value: it is refused with the reason, not cut.
const fieldTextSchema = { type: ['string', 'null'], maxLength: 20_000 };
const WRITES_LIVE_LISTING = { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: true };

const stepSchema = {
  properties: {
    change_batch_id: changeBatchIdSchema,
    batch_id: batchIdSchema,
    expected_revisions: {
      type: 'object',
      additionalProperties: { type: 'string', maxLength: 40 },
      maxProperties: MAX_LIST_ITEMS,
      description: 'The revision of each child change the caller reviewed, by child id; a child updated since is not written.',
    },
  },
  required: ['change_batch_id'],
};

function step(name, title, description, operation) {
  return {
    name,
    title,
    description,
    annotations: WRITES_LIVE_LISTING,
    inputSchema: stepSchema,
    async handler(args, { ctx, signal, progress }) {
      return { batch: await runBatchStep(ctx, operation, args, { signal, progress }) };
    },
  };
}

export function register(registry) {
  registry.define({
    name: 'propose_bulk_listing_change',
    title: 'Propose listing changes in many languages',
    description: "Stages new values for listing fields of your apps in several languages as one change batch, with one staged change per app and locale, for you to review and apply in Orvane. Nothing is written to App Store Connect until you apply it. Items that can't be staged (a field that needs a new version, a value over its limit, a language the listing lacks) are listed under \"rejected\".",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: {
        items: {
          type: 'array',
          maxItems: 200,
          items: {
            type: 'object',
            properties: {
              app_id: appIdSchema,
              locale: { type: 'string', minLength: 1, maxLength: 20, description: 'A listing locale such as "en-US".' },
              fields: {
                type: 'object',
                additionalProperties: fieldTextSchema,
                minProperties: 1,
                maxProperties: fieldKeys.length,
                description: `New values by field: ${fieldKeys.join(', ')}; null clears an optional field.`,
              },
            },
            required: ['app_id', 'locale', 'fields'],
          },
          description: 'One item per app and locale with the fields to change.',
        },
        summary: { type: 'string', maxLength: 500, description: 'Why the changes are made, in a line.' },
      },
      required: ['items'],
    },
    async handler(args, { ctx, signal }) {
      return { batch: await proposeBatch(ctx, args, { signal }) };
    },
  });

  registry.define({
    name: 'list_change_batches',
    title: 'Change batches',
    description: 'The most recent change batches, newest first, in any status, each with its child changes and their outcomes.',
    annotations: READS_RECORDS,
    inputSchema: { properties: { limit: { type: 'integer', minimum: 1, maximum: 100, description: 'Most recent batches to return (default 10).' } } },
    async handler(args, { ctx, signal }) {
      return { batches: await listBatches(ctx, { limit: args.limit ?? 10 }, { signal }) };
    },
  });

  registry.define({
    name: 'get_change_batch',
    title: 'A change batch',
    description: 'One change batch with its child changes, each field with its outcome as App Store Connect holds it.',
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        change_batch_id: changeBatchIdSchema,
        limit: { type: 'integer', minimum: 1, maximum: MAX_LIST_ITEMS, description: 'Most child changes to return (default 200); "changes_total" tells how many there are when cut.' },
      },
      required: ['change_batch_id'],
    },
    async handler(args, { ctx, signal }) {
      return { batch: await getBatch(ctx, String(args.change_batch_id), { limit: args.limit ?? 200, signal }) };
    },
  });

  registry.define(step('apply_change_batch', 'Apply a change batch',
    'Writes every pending change of a batch to App Store Connect, one app and language after the other, with progress. cancel_batch with the same batch_id stops it before its next write. Only the user can run it, from the Orvane app: a call from an AI client is refused.',
    'apply'));
  registry.define(step('retry_change_batch', 'Retry a change batch',
    'Writes the changes of a batch that failed, were partly written or were not reached before a stop. Only the user can run it, from the Orvane app: a call from an AI client is refused.',
    'retry'));
  registry.define(step('undo_change_batch', 'Undo a change batch',
    'Puts back the earlier values of every written change of a batch, unless a field changed in App Store Connect since Orvane wrote it. Only the user can run it, from the Orvane app: a call from an AI client is refused.',
    'undo'));

  registry.define({
    name: 'discard_change_batch',
    title: 'Discard a change batch',
    description: 'Drops a change batch that has nothing written to App Store Connect, without writing anything. Only the user can run it, from the Orvane app: a call from an AI client is refused.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: { properties: { change_batch_id: changeBatchIdSchema }, required: ['change_batch_id'] },
    async handler(args, { ctx, signal }) {
      return { batch: await discardBatch(ctx, String(args.change_batch_id), { signal }) };
    },
  });
}
