// Scheduled tasks and their runs. A run is advanced only by the process that
// holds its lease; a lease that ran out (its process was stopped mid-step) is
// taken over by the next one to look. Every write of a runner checks that it
// still holds the lease and that nobody cancelled the run meanwhile.
import { randomBytes } from 'node:crypto';
import { nextRunAt, builtinWorkflows, BUILTIN_IDS } from '../workflows/definitions.js';

export const ACTIVE = ['queued', 'running', 'retrying', 'waiting_approval'];
export const TERMINAL = new Set(['succeeded', 'failed', 'cancelled']);
const RUNNABLE = ['queued', 'running', 'retrying', 'waiting_measurement'];
const MAX_LOGS = 200;
export const RUN_HISTORY = 50;

const placeholders = (list) => list.map(() => '?').join(', ');

function parseWorkflow(row) {
  return row ? { ...row, enabled: row.enabled === 1, builtin: row.builtin === 1, definition: JSON.parse(row.definition) } : null;
}

function parseRun(row) {
  return row ? { ...row, record: JSON.parse(row.record) } : null;
}

export function newRunId() {
  return `run_${randomBytes(8).toString('hex')}`;
}

export function addLog(record, ts, message) {
  record.logs.push({ ts, message });
  if (record.logs.length > MAX_LOGS) record.logs.splice(0, record.logs.length - MAX_LOGS);
}

// The run as callers read it.
export function runView(run) {
  const { record } = run;
  return {
    id: run.id,
    workflow_id: run.workflow_id,
    status: run.status,
    created_at: run.created_at,
    updated_at: run.updated_at,
    finished_at: run.finished_at ?? null,
    trigger: record.trigger ?? 'manual',
    steps: record.steps.map((s) => ({
      step_id: s.step_id,
      type: s.type,
      ...(s.tool ? { tool: s.tool } : {}),
      status: s.status,
      output: s.output ?? null,
      error: s.error ?? null,
      next_attempt_at: s.next_attempt_at ?? null,
      attempts: s.attempts ?? 0,
    })),
    logs: record.logs.map(({ ts, message }) => ({ ts, message })),
  };
}

export class WorkflowStore {
  constructor(db) {
    this.db = db;
    this.insertWorkflow = db.prepare(`
      INSERT INTO workflows (id, seq, name, enabled, builtin, definition, created_at, updated_at, next_run_at, last_event_check_at)
      VALUES (@id, (SELECT COALESCE(MAX(seq), 0) + 1 FROM workflows), @name, @enabled, @builtin, @definition, @now, @now, @next_run_at, @now)
      ON CONFLICT (id) DO NOTHING`);
    this.replaceWorkflow = db.prepare(`
      UPDATE workflows SET name = @name, enabled = @enabled, definition = @definition, updated_at = @now,
        next_run_at = @next_run_at, last_event_check_at = COALESCE(@event_check, last_event_check_at)
      WHERE id = @id`);
    this.workflowById = db.prepare('SELECT * FROM workflows WHERE id = ?');
    this.allWorkflows = db.prepare('SELECT * FROM workflows ORDER BY builtin DESC, seq');
    this.countBuiltins = db.prepare(`SELECT COUNT(*) AS n FROM workflows WHERE id IN (${placeholders(BUILTIN_IDS)})`);
    this.setNextRun = db.prepare('UPDATE workflows SET next_run_at = ? WHERE id = ?');
    this.setEventCheck = db.prepare('UPDATE workflows SET last_event_check_at = ? WHERE id = ?');
    this.deleteWorkflowRow = db.prepare('DELETE FROM workflows WHERE id = ?');
    this.deleteRuns = db.prepare('DELETE FROM workflow_runs WHERE workflow_id = ?');
    this.deleteNotifications = db.prepare('DELETE FROM workflow_notifications WHERE workflow_id = ? AND delivered_at IS NULL');

    this.insertRun = db.prepare(`
      INSERT INTO workflow_runs (id, workflow_id, status, created_at, updated_at, finished_at, due_at, change_id, record)
      VALUES (@id, @workflow_id, 'queued', @now, @now, NULL, NULL, NULL, @record)`);
    this.runById = db.prepare('SELECT * FROM workflow_runs WHERE id = ?');
    this.runsOfWorkflow = db.prepare('SELECT * FROM workflow_runs WHERE workflow_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?');
    this.activeOf = db.prepare(`SELECT * FROM workflow_runs WHERE workflow_id = ? AND status IN (${placeholders(ACTIVE)}) ORDER BY created_at DESC, rowid DESC LIMIT 1`);
    this.runOfChange = db.prepare('SELECT * FROM workflow_runs WHERE change_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1');
    this.runsOfWorkflowAll = db.prepare('SELECT * FROM workflow_runs WHERE workflow_id = ?');
    this.dueRows = db.prepare(`
      SELECT id FROM workflow_runs
      WHERE status IN (${placeholders(RUNNABLE)}) AND (due_at IS NULL OR due_at <= ?)
        AND (lease_owner IS NULL OR lease_until <= ?)
      ORDER BY created_at, rowid LIMIT ?`);
    this.takeLease = db.prepare(`
      UPDATE workflow_runs SET lease_owner = ?, lease_until = ?
      WHERE id = ? AND status IN (${placeholders(RUNNABLE)})
        AND (lease_owner IS NULL OR lease_owner = ? OR lease_until <= ?)`);
    this.renewLease = db.prepare(`
      UPDATE workflow_runs SET lease_until = @until
      WHERE id = @id AND lease_owner = @owner AND status NOT IN ('cancelled', 'succeeded', 'failed')`);
    this.dropLease = db.prepare('UPDATE workflow_runs SET lease_owner = NULL, lease_until = NULL WHERE id = ? AND lease_owner = ?');
    this.writeOwned = db.prepare(`
      UPDATE workflow_runs SET status = @status, updated_at = @now, finished_at = @finished_at, due_at = @due_at,
        change_id = @change_id, record = @record
      WHERE id = @id AND lease_owner = @owner AND status NOT IN ('cancelled', 'succeeded', 'failed')`);
    this.writeAny = db.prepare(`
      UPDATE workflow_runs SET status = @status, updated_at = @now, finished_at = @finished_at, due_at = @due_at,
        change_id = @change_id, record = @record, lease_owner = NULL, lease_until = NULL
      WHERE id = @id`);
  }

  // The built-in tasks of an app's workspace, paused until the user switches one on.
  seed(workspaceAppId, country, now) {
    if (!workspaceAppId || this.countBuiltins.get(...BUILTIN_IDS).n === BUILTIN_IDS.length) return;
    for (const task of builtinWorkflows(workspaceAppId, country)) {
      this.insertWorkflow.run({
        id: task.id, name: task.name, enabled: 0, builtin: 1, definition: JSON.stringify(task.definition), now,
        next_run_at: nextRunAt(task.definition.trigger, { createdAt: now, now: new Date(now) }),
      });
    }
  }

  list() {
    return this.allWorkflows.all().map(parseWorkflow);
  }

  get(id) {
    return parseWorkflow(this.workflowById.get(id));
  }

  // Creates the task or replaces its name, definition and switch.
  save({ id, name, enabled, definition, builtin = false }, now) {
    const existing = this.get(id);
    const createdAt = existing?.created_at ?? now;
    const next = nextRunAt(definition.trigger, { createdAt, now: new Date(now) });
    const row = { id, name, enabled: enabled ? 1 : 0, definition: JSON.stringify(definition), now, next_run_at: next };
    if (existing) {
      // Switching an event task on starts watching from now, not from its whole past.
      const eventCheck = enabled && !existing.enabled ? now : null;
      this.replaceWorkflow.run({ ...row, event_check: eventCheck });
    } else {
      this.insertWorkflow.run({ ...row, builtin: builtin ? 1 : 0 });
    }
    return this.get(id);
  }

  setNext(id, next) {
    this.setNextRun.run(next, id);
  }

  eventsCheckedAt(id, at) {
    this.setEventCheck.run(at, id);
  }

  remove(id) {
    this.deleteRuns.run(id);
    this.deleteNotifications.run(id);
    return this.deleteWorkflowRow.run(id).changes > 0;
  }

  // ---- runs -------------------------------------------------------------------

  // A run starts with every step of the definition, pending, in order.
  createRun(workflow, { now, trigger = 'manual', detail = null }) {
    const { definition } = workflow;
    const id = newRunId();
    const record = {
      name: workflow.name,
      trigger,
      detail,
      definition: { steps: definition.steps, inputs: definition.inputs, retry: definition.retry },
      steps: definition.steps.map((s) => ({
        step_id: s.id, type: s.type, ...(s.tool ? { tool: s.tool } : {}), status: 'pending', output: null, error: null, next_attempt_at: null, attempts: 0,
      })),
      logs: [],
    };
    addLog(record, now, trigger === 'manual' ? 'Run queued' : `Run queued by ${trigger}`);
    this.insertRun.run({ id, workflow_id: workflow.id, now, record: JSON.stringify(record) });
    return this.run(id);
  }

  run(id) {
    return parseRun(this.runById.get(id));
  }

  runsOf(workflowId, limit = RUN_HISTORY) {
    return this.runsOfWorkflow.all(workflowId, limit).map(parseRun);
  }

  lastRun(workflowId) {
    return this.runsOf(workflowId, 1)[0] ?? null;
  }

  activeRun(workflowId) {
    return parseRun(this.activeOf.get(workflowId, ...ACTIVE));
  }

  runForChange(changeId) {
    return parseRun(this.runOfChange.get(changeId));
  }

  allRunsOf(workflowId) {
    return this.runsOfWorkflowAll.all(workflowId).map(parseRun);
  }

  due(now, limit = 50) {
    return this.dueRows.all(...RUNNABLE, now, now, limit).map((row) => row.id);
  }

  lease(id, owner, { now, until }) {
    return this.takeLease.run(owner, until, id, ...RUNNABLE, owner, now).changes === 1;
  }

  renew(id, owner, until) {
    return this.renewLease.run({ id, owner, until }).changes === 1;
  }

  release(id, owner) {
    this.dropLease.run(id, owner);
  }

  // A runner's write: false when the lease was lost or the run was settled elsewhere.
  writeRun(run, owner, now) {
    return this.writeOwned.run(this.#row(run, now, owner)).changes === 1;
  }

  // A write that needs no lease: cancelling, and settling after a change moved.
  forceRun(run, now) {
    this.writeAny.run(this.#row(run, now));
  }

  #row(run, now, owner = null) {
    return {
      id: run.id, owner, status: run.status, now, finished_at: run.finished_at ?? null, due_at: run.due_at ?? null,
      change_id: run.change_id ?? null, record: JSON.stringify(run.record),
    };
  }
}
