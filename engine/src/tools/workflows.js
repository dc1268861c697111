// Workflow tools. For now the notification queue that finished workflows fill.
import { recordIdSchema, MAX_LIST_ITEMS } from '../protocol/registry.js';

const WEEK_MS = 7 * 86_400_000;

export function register(registry) {
  registry.define({
    name: 'workflow_notifications',
    title: 'Workflow notifications',
    description: 'Notifications queued by finished workflows, oldest first. Pass delivered_ids to acknowledge the ones posted; the rest are offered again.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        delivered_ids: { type: 'array', items: recordIdSchema, maxItems: MAX_LIST_ITEMS, description: 'Ids of notifications that were posted.' },
      },
    },
    async handler(args, { ctx, signal }) {
      const now = ctx.now();
      const pending = ({ notifications }) => notifications
        .pending(new Date(now.getTime() - WEEK_MS).toISOString())
        .map((n) => ({ id: n.id, title: n.title, body: n.body, workflow_id: n.workflow_id ?? undefined, run_id: n.run_id ?? undefined, created_at: n.created_at }));
      if (!args.delivered_ids) return { notifications: await ctx.read(pending, { signal }) };
      return ctx.write((tables) => ({
        acknowledged: tables.notifications.markDelivered(args.delivered_ids.map(String), now.toISOString()),
        notifications: pending(tables),
      }), { signal });
    },
  });
}
