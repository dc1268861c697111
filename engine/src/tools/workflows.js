// Scheduled tasks: their records and runs, and the notification queue that
// runs fill. These are ordinary tools that the chat and AI clients may call
// too, so a task can only run the research steps the engine allows, and a run
// can only propose a listing change for the user to apply.
import { recordIdSchema, MAX_LIST_ITEMS, READS_RECORDS } from '../protocol/registry.js';
import { ToolError } from '../errors.js';
import { runView } from '../db/workflows.js';
import { checkDefinition, checkName, checkWorkflowId, keptInputs, storefrontRefusal, BUILTIN_IDS } from '../workflows/definitions.js';
import { cancelRun } from '../workflows/runner.js';

const WEEK_MS = 7 * 86_400_000;

const workflowIdSchema = { type: 'string', maxLength: 200, description: 'The id of a scheduled task, as list_workflows gives it.' };
const runIdSchema = { type: 'string', maxLength: 200, description: 'The id of a run, as get_workflow_run or run_workflow gives it.' };
const nameSchema = { type: 'string', maxLength: 400, description: 'The task\'s name, at most 100 characters.' };
const definitionMembers = {
  trigger: { type: 'object', maxProperties: 10, description: 'When it runs: {"kind":"schedule","every_minutes":N,"anchor":ISO date}, {"kind":"manual"} or {"kind":"event","event":"competitor_change"|"rank_drop"}.' },
  inputs: { type: 'object', maxProperties: 20, description: 'What it works on: country, locale, app_id, competitor_ids, keywords, include_superwall. Empty app id and lists mean the tracked items.' },
};

function notFound(id) {
  return new ToolError('RESOURCE_NOT_FOUND', `There is no scheduled task with the id "${String(id).slice(0, 80)}".`, { hint: 'List the tasks to find its id.' });
}

function taskView(workflow, lastRun) {
  return {
    id: workflow.id,
    name: workflow.name,
    enabled: workflow.enabled,
    next_run_at: workflow.next_run_at ?? null,
    last_run: lastRun ? summaryOf(lastRun) : null,
    definition: workflow.definition,
    builtin: workflow.builtin,
    created_at: workflow.created_at,
    updated_at: workflow.updated_at,
  };
}

function summaryOf(run) {
  const { steps, logs, ...summary } = runView(run);
  return summary;
}

async function save(ctx, { id, name, definition, enabled }, signal) {
  const now = ctx.now().toISOString();
  const workflow = await ctx.write(({ workflows }) => {
    const existing = workflows.get(id);
    const raw = definition ?? existing?.definition;
    if (!raw) throw ToolError.validation('The task has no definition to save.');
    const kept = keptInputs(workflows.list().map((w) => w.definition));
    const checked = checkDefinition(raw, { workspaceAppId: ctx.config.workspaceAppId, kept });
    const saved = workflows.save({ id, name, enabled, definition: checked, builtin: BUILTIN_IDS.includes(id) && (existing?.builtin ?? false) }, now);
    return taskView(saved, workflows.lastRun(id));
  }, { signal });
  return { workflow };
}

// A change a run proposed and nobody decided on goes with the run.
function discardProposal(tables, run, now) {
  const change = run.change_id ? tables.changes.get(run.change_id) : null;
  if (change && (change.status === 'pending' || change.status === 'conflict')) {
    tables.changes.move(change.id, { operation: 'discard', to: 'discarded', revision: change.revision, record: structuredClone(change.record), now });
  }
}

function cancelInTables(tables, run, now, message) {
  if (cancelRun(run, now, message)) tables.workflows.forceRun(run, now);
  discardProposal(tables, run, now);
}

export function register(registry) {
  registry.define({
    name: 'list_workflows',
    title: 'Scheduled tasks',
    description: 'The scheduled tasks of this workspace, built-in ones first, each with its definition, whether it is switched on, when it runs next and its last run.',
    annotations: READS_RECORDS,
    inputSchema: { properties: {} },
    async handler(args, { ctx, signal }) {
      const workflows = await ctx.read(({ workflows: store }) => store.list().map((w) => taskView(w, store.lastRun(w.id))), { signal });
      return { workflows };
    },
  });

  registry.define({
    name: 'get_workflow_run',
    title: 'Scheduled task runs',
    description: 'One run with its steps and log (run_id), or the recent runs of a task, newest first (workflow_id).',
    annotations: READS_RECORDS,
    inputSchema: { properties: { workflow_id: workflowIdSchema, run_id: runIdSchema }, anyOf: [{ required: ['workflow_id'] }, { required: ['run_id'] }] },
    async handler(args, { ctx, signal }) {
      if (args.run_id !== undefined) {
        const run = await ctx.read(({ workflows }) => workflows.run(args.run_id), { signal });
        // An unknown run has no "run" member at all.
        return run ? { run: runView(run) } : {};
      }
      if (args.workflow_id === undefined) throw ToolError.validation('Name the task (workflow_id) or the run (run_id).');
      const runs = await ctx.read(({ workflows }) => workflows.runsOf(args.workflow_id).map(runView), { signal });
      return { runs };
    },
  });

  registry.define({
    name: 'schedule_workflow',
    title: 'Save a scheduled task',
    description: 'Creates a scheduled task, or replaces the name, definition and switch of an existing one. Steps may only run the engine\'s research tools, ask the AI, propose a listing change for the user to review, or notify; nothing is written to App Store Connect by a task.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        workflow_id: workflowIdSchema,
        name: nameSchema,
        definition: {
          type: ['object', 'null'],
          maxProperties: 20,
          description: 'trigger, steps ([{id, type: engine|ai|approval|notify, tool, depends_on}]), inputs and retry ({max_attempts, backoff_seconds}). Null keeps the stored definition.',
        },
        enabled: { type: 'boolean', description: 'Whether the task runs on its own; a paused task still runs with run_workflow.' },
      },
      required: ['workflow_id', 'name'],
    },
    async handler(args, { ctx, signal }) {
      const id = checkWorkflowId(args.workflow_id);
      const name = checkName(args.name);
      return save(ctx, { id, name, definition: args.definition ?? null, enabled: args.enabled === true }, signal);
    },
  });

  registry.define({
    name: 'update_workflow',
    title: 'Change a scheduled task',
    description: 'Changes only the given parts of a task: its name, whether it is on, its trigger, and members of its inputs. Everything else stays as it is; runs already started keep their settings.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        workflow_id: workflowIdSchema,
        name: nameSchema,
        enabled: { type: 'boolean', description: 'Switch the task on or pause it.' },
        ...definitionMembers,
      },
      required: ['workflow_id'],
    },
    async handler(args, { ctx, signal }) {
      const current = await ctx.read(({ workflows }) => workflows.get(args.workflow_id), { signal });
      if (!current) throw notFound(args.workflow_id);
      const definition = {
        ...current.definition,
        trigger: args.trigger ?? current.definition.trigger,
        inputs: { ...current.definition.inputs, ...(args.inputs ?? {}) },
      };
      const name = args.name === undefined ? current.name : checkName(args.name);
      return save(ctx, { id: current.id, name, definition, enabled: args.enabled ?? current.enabled }, signal);
    },
  });

  registry.define({
    name: 'run_workflow',
    title: 'Run a scheduled task now',
    description: 'Starts a run of a task now, switched on or not, and returns it queued; get_workflow_run follows it.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: { properties: { workflow_id: workflowIdSchema }, required: ['workflow_id'] },
    async handler(args, { ctx, signal }) {
      const now = ctx.now().toISOString();
      const run = await ctx.write(({ workflows }) => {
        const workflow = workflows.get(args.workflow_id);
        if (!workflow) throw notFound(args.workflow_id);
        const active = workflows.activeRun(workflow.id);
        if (active?.status === 'waiting_approval') {
          throw new ToolError('STATE_CONFLICT', 'A proposed change from this task is waiting for your review. Apply or discard it first.');
        }
        if (active) throw new ToolError('STATE_CONFLICT', 'This task is already running.');
        // A task an earlier version saved may name a storefront the store doesn't have.
        const refusal = storefrontRefusal(workflow.definition.inputs?.country ?? '');
        if (refusal) throw ToolError.validation(refusal, 'Edit the task and choose its storefront.');
        return workflows.createRun(workflow, { now });
      }, { signal });
      ctx.workflowRunner?.kick();
      return { run: runView(run) };
    },
  });

  registry.define({
    name: 'cancel_workflow_run',
    title: 'Cancel a run',
    description: 'Stops a run: its unfinished steps are skipped and a change it proposed that is still pending is discarded. A finished run is left as it is.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: { properties: { run_id: runIdSchema }, required: ['run_id'] },
    async handler(args, { ctx, signal }) {
      const now = ctx.now().toISOString();
      const run = await ctx.write((tables) => {
        const found = tables.workflows.run(args.run_id);
        if (!found) throw new ToolError('RESOURCE_NOT_FOUND', 'There is no run with this id.');
        cancelInTables(tables, found, now, 'Run cancelled');
        return tables.workflows.run(found.id);
      }, { signal });
      ctx.workflowRunner?.stop(run.id);
      return { run: runView(run) };
    },
  });

  registry.define({
    name: 'delete_workflow',
    title: 'Delete a scheduled task',
    description: 'Removes a task with its run history, cancelling an active run and discarding the changes it proposed that are still pending. Built-in tasks can be paused but not deleted. Nothing is changed in App Store Connect.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: { properties: { workflow_id: workflowIdSchema }, required: ['workflow_id'] },
    async handler(args, { ctx, signal }) {
      if (BUILTIN_IDS.includes(args.workflow_id)) {
        throw new ToolError('STATE_CONFLICT', 'Built-in tasks can be paused but not deleted.');
      }
      const now = ctx.now().toISOString();
      const stopped = await ctx.write((tables) => {
        const runs = tables.workflows.allRunsOf(args.workflow_id);
        for (const run of runs) cancelInTables(tables, run, now, 'Task deleted');
        const deleted = tables.workflows.remove(args.workflow_id);
        return { deleted, runs: runs.map((r) => r.id) };
      }, { signal });
      for (const id of stopped.runs) ctx.workflowRunner?.stop(id);
      return { deleted: stopped.deleted };
    },
  });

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
