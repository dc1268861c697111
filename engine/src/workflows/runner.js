// Advancing runs: one step at a time, each result written before the next
// step starts, so a run interrupted anywhere resumes from its last written
// step. Only the holder of a run's lease advances it; the lease is renewed
// while a step works and lost when someone cancels the run.
import { randomBytes } from 'node:crypto';
import { toToolError, ToolError } from '../errors.js';
import { propose } from '../changes/lifecycle.js';
import { measure } from '../changes/fields.js';
import { addLog, TERMINAL } from '../db/workflows.js';
import { runEngineStep, runAppId } from './steps.js';
import { runWorkflowAI, AgentError } from './agent.js';
import { storefrontRefusal } from './definitions.js';

export const LEASE_MS = 90_000;
const DAY_MS = 86_400_000;
const DONE = new Set(['succeeded', 'failed', 'skipped']);
const FIELD_LIMITS = { name: 30, subtitle: 30, keywords: 100 };

export class BudgetSpent extends Error {}

function errorText(err) {
  const failure = toToolError(err);
  return JSON.stringify({ error: { code: failure.code, message: failure.message, hint: failure.hint ?? '' } });
}

function plainMessage(err) {
  return err instanceof AgentError ? err.message : toToolError(err).message;
}

// What the run does next: a step to work on, a wait, or the end.
export function nextMove(run, now) {
  const { steps } = run.record;
  const defs = run.record.definition.steps;
  const byId = new Map(steps.map((s) => [s.step_id, s]));
  let measuring = null;
  for (let i = 0; i < steps.length; i += 1) {
    const s = steps[i];
    const d = defs[i];
    if (DONE.has(s.status) || d.type === 'notify') continue;
    if (s.status === 'waiting' && d.type === 'approval') return { wait: 'waiting_approval' };
    const deps = d.depends_on.map((id) => byId.get(id)?.status);
    if (deps.some((status) => status === 'failed' || status === 'skipped')) {
      s.status = 'skipped';
      continue;
    }
    if (deps.some((status) => status !== 'succeeded')) continue;
    if (s.status === 'retrying' && s.next_attempt_at > now.toISOString()) return { wait: 'retrying', until: s.next_attempt_at };
    if (d.tool === 'measure_ranks') {
      const due = new Date(Date.parse(run.record.applied_at ?? now.toISOString()) + (d.after_approval_days ?? 7) * DAY_MS).toISOString();
      if (due > now.toISOString()) {
        s.status = 'waiting';
        s.next_attempt_at = due;
        measuring = measuring === null || due < measuring ? due : measuring;
        continue;
      }
    }
    return { step: i };
  }
  if (measuring) return { wait: 'waiting_measurement', until: measuring };
  const notify = steps.findIndex((s, i) => defs[i].type === 'notify' && !DONE.has(s.status));
  if (notify >= 0) return { step: notify };
  return { done: true };
}

// The run's one-line result: what the steps said, most telling first.
export function runSummary(run) {
  if (run.record.stop_notice) return run.record.stop_notice;
  const outputs = run.record.steps.filter((s) => s.status === 'succeeded' || s.status === 'waiting').map((s) => s.output ?? {});
  const byId = Object.fromEntries(run.record.steps.map((s) => [s.step_id, s.output ?? {}]));
  const candidates = [byId.result?.notice, byId.approve?.notice, ...outputs.map((o) => o.notice), byId.suggest?.suggestions?.[0]];
  return candidates.find((text) => typeof text === 'string' && text !== '') ?? 'Finished.';
}

function finish(run, status, now, message) {
  run.status = status;
  run.finished_at = now;
  run.due_at = null;
  for (const s of run.record.steps) {
    if (!DONE.has(s.status)) {
      s.status = 'skipped';
      s.next_attempt_at = null;
    }
  }
  if (message) addLog(run.record, now, message);
}

// Cancelling needs no lease: the runner notices at its next write.
export function cancelRun(run, now, message = 'Run cancelled') {
  if (TERMINAL.has(run.status)) return false;
  finish(run, 'cancelled', now, message);
  return true;
}

// A staged change proposed by a run moved: the run follows it.
export function followChange(run, change, now) {
  const approve = run.record.steps.find((s) => s.type === 'approval' && s.output?.change_id === change.id);
  if (!approve) return null;
  if (run.status === 'waiting_approval' && (change.status === 'applied' || change.status === 'partial')) {
    const appliedAt = change.record.applied_at ?? now;
    approve.status = 'succeeded';
    approve.output = { ...approve.output, notice: `Applied on ${appliedAt.slice(0, 10)}` };
    run.record.applied_at = appliedAt;
    run.status = 'queued';
    run.due_at = null;
    addLog(run.record, now, 'Change applied; the run goes on');
    return 'resumed';
  }
  if (run.status === 'waiting_approval' && (change.status === 'discarded' || change.status === 'expired')) {
    approve.output = { ...approve.output, notice: change.status === 'discarded' ? 'Change discarded.' : 'The proposal expired.' };
    finish(run, 'cancelled', now, change.status === 'discarded' ? 'Change discarded; run cancelled' : 'Change expired; run cancelled');
    return 'cancelled';
  }
  if (run.status === 'waiting_measurement' && change.status === 'reverted') {
    for (const s of run.record.steps) {
      if (s.tool === 'measure_ranks' && !DONE.has(s.status)) {
        s.status = 'skipped';
        s.next_attempt_at = null;
      }
    }
    run.record.stop_notice = 'Change undone; measurement stopped.';
    run.status = 'queued';
    run.due_at = null;
    addLog(run.record, now, 'Change undone; measurement stopped');
    return 'resumed';
  }
  return null;
}

// ---- the AI and approval steps --------------------------------------------

function outputsOf(run, def) {
  const byId = new Map(run.record.steps.map((s) => [s.step_id, s]));
  return Object.fromEntries(def.depends_on.map((id) => [id, byId.get(id)?.output ?? null]));
}

async function aiStep(ctx, { run, def, workflowId, signal }) {
  const inputs = run.record.definition.inputs;
  const appId = runAppId(inputs, ctx.config);
  const listing = appId === null ? null : await ctx.read(({ listings }) => listings.latest(appId, inputs.locale), { signal });
  const research = {
    task: { id: workflowId, name: run.record.name },
    inputs,
    listing: listing ? { name: listing.name ?? null, subtitle: listing.subtitle ?? null, keywords: listing.keywords ?? null } : null,
    research: outputsOf(run, def),
  };
  try {
    const answer = await runWorkflowAI(ctx.config, research, { signal });
    const suggestions = Array.isArray(answer.suggestions) ? answer.suggestions.filter((s) => typeof s === 'string') : [];
    return { status: 'succeeded', output: { ...answer, suggestions } };
  } catch (err) {
    if (err instanceof AgentError && (err.notConnected || err.unavailable)) {
      return { status: 'skipped', output: { notice: err.notConnected ? 'Connect your selected provider in Settings → AI.' : err.message } };
    }
    throw err;
  }
}

// The model's fields, kept only where they are usable as they stand: texts,
// not empty, within the App Store's limits.
export function usableFields(fields) {
  const kept = {};
  const warnings = [];
  if (fields === null || typeof fields !== 'object') return { kept, warnings };
  for (const [field, max] of Object.entries(FIELD_LIMITS)) {
    const value = fields[field];
    if (typeof value !== 'string') continue;
    const text = field === 'keywords' ? value.split(',').map((t) => t.trim()).filter(Boolean).join(',') : value.trim();
    if (text === '') continue;
    if (measure(field, text) > max) {
      warnings.push(`The suggested ${field} was left out: it is longer than the App Store allows.`);
      continue;
    }
    kept[field] = text;
  }
  return { kept, warnings };
}

async function approvalStep(ctx, { run, def, signal }) {
  const inputs = run.record.definition.inputs;
  const appId = runAppId(inputs, ctx.config);
  const fields = Object.values(outputsOf(run, def)).map((o) => o?.fields).find((f) => f && typeof f === 'object');
  const { kept, warnings } = usableFields(fields);
  if (Object.keys(kept).length === 0) {
    return { status: 'skipped', output: { notice: 'No listing change to propose.', warnings } };
  }
  let change;
  try {
    change = await propose(ctx, { app_id: String(appId), locale: inputs.locale, fields: kept, summary: `Proposed by the task "${run.record.name}".` }, { signal });
  } catch (err) {
    const failure = toToolError(err);
    if (failure.code === 'AUTHENTICATION_REQUIRED') return { status: 'skipped', output: { notice: 'Connect App Store Connect in Integrations to get listing proposals.' } };
    if (failure.code === 'VALIDATION_FAILED' && /nothing to change/.test(failure.message)) return { status: 'skipped', output: { notice: 'The suggestions already match your listing.' } };
    throw err;
  }
  const count = change.rows.length;
  return {
    status: 'waiting',
    change_id: change.id,
    output: { change_id: change.id, notice: `Proposed ${count} change${count === 1 ? '' : 's'}. Nothing is sent until you apply.`, warnings: [...warnings, ...change.warnings] },
  };
}

function notifyStep(run) {
  return { status: 'succeeded', output: { title: run.record.name, notice: runSummary(run) } };
}

// ---- the runner ----------------------------------------------------------------

export class WorkflowRunner {
  constructor(ctx, { owner = `${process.pid}-${randomBytes(4).toString('hex')}`, leaseMs = LEASE_MS } = {}) {
    this.ctx = ctx;
    this.owner = owner;
    this.leaseMs = leaseMs;
    // Run id -> the controller of the step working now, in this process.
    this.working = new Map();
    this.kicking = null;
    this.again = false;
  }

  #now() {
    return this.ctx.now();
  }

  #until() {
    return new Date(this.#now().getTime() + this.leaseMs).toISOString();
  }

  // Stops the step of `runId` working in this process, if any.
  stop(runId) {
    this.working.get(runId)?.abort(new ToolError('ACTION_CANCELLED', 'The run was cancelled.'));
  }

  // Runs every due run once, oldest first, until none is left or `deadline` passes.
  async advanceDue({ deadline = null, signal } = {}) {
    const counts = { advanced: 0, succeeded: 0, failed: 0, waiting: 0 };
    const tried = new Set();
    for (;;) {
      if (deadline !== null && Date.now() >= deadline) break;
      const now = this.#now().toISOString();
      const ids = (await this.ctx.read(({ workflows }) => workflows.due(now), { signal })).filter((id) => !tried.has(id));
      if (ids.length === 0) break;
      for (const id of ids) {
        tried.add(id);
        if (deadline !== null && Date.now() >= deadline) break;
        const status = await this.advance(id, { deadline, signal });
        if (status === null) continue;
        counts.advanced += 1;
        if (status === 'succeeded') counts.succeeded += 1;
        else if (status === 'failed') counts.failed += 1;
        else if (status.startsWith('waiting')) counts.waiting += 1;
      }
    }
    return counts;
  }

  // The server's way: one pass at a time, another one after it when asked meanwhile.
  kick() {
    if (this.kicking) {
      this.again = true;
      return this.kicking;
    }
    this.kicking = (async () => {
      try {
        do {
          this.again = false;
          await this.advanceDue();
        } while (this.again);
      } catch (err) {
        this.ctx.log(`workflow runner: ${err?.message ?? err}`);
      } finally {
        this.kicking = null;
      }
    })();
    return this.kicking;
  }

  // Advances one run as far as it goes now. Returns its status, or null when
  // another process holds it or nothing was due.
  async advance(runId, { deadline = null, signal } = {}) {
    const { ctx, owner } = this;
    const leased = await ctx.write(({ workflows }) => workflows.lease(runId, owner, { now: this.#now().toISOString(), until: this.#until() }), { signal });
    if (!leased) return null;
    const controller = new AbortController();
    this.working.set(runId, controller);
    const onOuterAbort = () => controller.abort(signal.reason);
    signal?.addEventListener('abort', onOuterAbort, { once: true });
    let budget = null;
    if (deadline !== null) {
      budget = setTimeout(() => controller.abort(new BudgetSpent('time budget spent')), Math.max(0, deadline - Date.now()));
    }
    const renewal = setInterval(() => {
      ctx.write(({ workflows }) => workflows.renew(runId, owner, this.#until())).then((held) => {
        if (!held) controller.abort(new ToolError('ACTION_CANCELLED', 'The run was cancelled.'));
      }, () => {});
    }, Math.max(1000, Math.floor(this.leaseMs / 3)));
    renewal.unref?.();
    try {
      return await this.#drive(runId, controller.signal);
    } finally {
      clearInterval(renewal);
      clearTimeout(budget);
      signal?.removeEventListener('abort', onOuterAbort);
      this.working.delete(runId);
      await ctx.write(({ workflows }) => workflows.release(runId, owner)).catch(() => {});
    }
  }

  // Writes the run unless it was lost meanwhile; `also` adds writes to the same transaction.
  #save(run, also = () => {}) {
    const now = this.#now().toISOString();
    return this.ctx.write((tables) => {
      if (!tables.workflows.writeRun(run, this.owner, now)) return false;
      also(tables, now);
      return true;
    });
  }

  #notify(tables, run, title, body, now) {
    tables.notifications.enqueue({ id: `wfn_${randomBytes(8).toString('hex')}`, workflowId: run.workflow_id, runId: run.id, title, body }, now);
  }

  async #drive(runId, signal) {
    const { ctx } = this;
    let run = await ctx.read(({ workflows }) => workflows.run(runId));
    if (!run || TERMINAL.has(run.status)) return null;
    for (;;) {
      const nowDate = this.#now();
      const now = nowDate.toISOString();
      const move = nextMove(run, nowDate);
      if (move.done) {
        run.status = 'succeeded';
        run.finished_at = now;
        run.due_at = null;
        addLog(run.record, now, 'Run succeeded');
        return (await this.#save(run)) ? 'succeeded' : null;
      }
      if (move.wait) {
        const from = run.status;
        run.status = move.wait;
        run.due_at = move.until ?? null;
        if (from !== move.wait && move.wait === 'waiting_measurement') addLog(run.record, now, `Waiting to measure until ${move.until}`);
        return (await this.#save(run)) ? run.status : null;
      }
      const step = run.record.steps[move.step];
      const def = run.record.definition.steps[move.step];
      // A task an earlier version saved may name a storefront the store doesn't have: every
      // step would read nothing there and the run would pass. It fails at once, saying why.
      const refusal = def.type === 'notify' ? null : storefrontRefusal(run.record.definition.inputs?.country ?? '');
      if (refusal) {
        step.status = 'failed';
        step.attempts = (step.attempts ?? 0) + 1;
        step.error = errorText(ToolError.validation(refusal, 'Edit the task and choose its storefront.'));
        finish(run, 'failed', now, `Step ${step.step_id} failed: ${refusal}`);
        const saved = await this.#save(run, (tables, when) => this.#notify(tables, run, `${run.record.name}: run failed`, `Run failed: ${refusal}`, when));
        return saved ? 'failed' : null;
      }
      run.status = 'running';
      run.due_at = null;
      step.status = 'running';
      step.attempts = (step.attempts ?? 0) + 1;
      step.next_attempt_at = null;
      addLog(run.record, now, `Step ${step.step_id} started`);
      if (!(await this.#save(run))) return null;

      let outcome;
      try {
        signal.throwIfAborted();
        outcome = await this.#execute(run, def, signal);
      } catch (err) {
        if (signal.aborted) {
          if (signal.reason instanceof BudgetSpent) {
            // Out of time: the step goes on at the next chance, not counted as a try.
            step.status = 'retrying';
            step.attempts -= 1;
            step.next_attempt_at = this.#now().toISOString();
            run.status = 'retrying';
            run.due_at = step.next_attempt_at;
            addLog(run.record, this.#now().toISOString(), `Step ${step.step_id} stopped: out of time for this pass; it goes on next time`);
            await this.#save(run);
            return 'retrying';
          }
          return null;
        }
        const at = this.#now();
        const retry = run.record.definition.retry;
        step.error = err instanceof AgentError ? JSON.stringify({ error: { code: 'ACTION_FAILED', message: err.message, hint: '' } }) : errorText(err);
        if (step.attempts < retry.max_attempts) {
          step.status = 'retrying';
          step.next_attempt_at = new Date(at.getTime() + retry.backoff_seconds * 1000 * step.attempts).toISOString();
          run.status = 'retrying';
          run.due_at = step.next_attempt_at;
          addLog(run.record, at.toISOString(), `Step ${step.step_id} failed (attempt ${step.attempts} of ${retry.max_attempts}); retrying at ${step.next_attempt_at}`);
          if (!(await this.#save(run))) return null;
          continue;
        }
        step.status = 'failed';
        const message = plainMessage(err);
        finish(run, 'failed', at.toISOString(), `Step ${step.step_id} failed: ${message}`);
        const saved = await this.#save(run, (tables, when) => this.#notify(tables, run, `${run.record.name}: run failed`, `Run failed: ${message}`, when));
        return saved ? 'failed' : null;
      }

      const at = this.#now().toISOString();
      step.status = outcome.status;
      step.output = outcome.output ?? null;
      step.error = null;
      addLog(run.record, at, `Step ${step.step_id} ${outcome.status}`);
      if (outcome.status === 'waiting') {
        run.status = 'waiting_approval';
        run.change_id = outcome.change_id;
        let settledMeanwhile = null;
        const saved = await this.#save(run, (tables, when) => {
          this.#notify(tables, run, run.record.name, 'Needs your review: a listing change is waiting for you.', when);
          // Decided on before the link was written: follow it now.
          const change = tables.changes.get(outcome.change_id);
          if (change && change.status !== 'pending') {
            const latest = tables.workflows.run(run.id);
            if (followChange(latest, change, when)) {
              tables.workflows.forceRun(latest, when);
              settledMeanwhile = latest.status;
            }
          }
        });
        if (!saved) return null;
        if (settledMeanwhile === 'queued') {
          run = await ctx.read(({ workflows }) => workflows.run(runId));
          await ctx.write(({ workflows }) => workflows.lease(runId, this.owner, { now: at, until: this.#until() }));
          continue;
        }
        return settledMeanwhile ?? 'waiting_approval';
      }
      if (def.type === 'notify') {
        const saved = await this.#save(run, (tables, when) => this.#notify(tables, run, step.output.title, step.output.notice, when));
        if (!saved) return null;
        continue;
      }
      if (!(await this.#save(run))) return null;
    }
  }

  #execute(run, def, signal) {
    const now = this.#now();
    switch (def.type) {
      case 'engine':
        return runEngineStep(this.ctx, { step: def, run, now, signal }).then((output) => ({ status: 'succeeded', output }));
      case 'ai':
        return aiStep(this.ctx, { run, def, workflowId: run.workflow_id, signal });
      case 'approval':
        return approvalStep(this.ctx, { run, def, signal });
      case 'notify':
        return Promise.resolve(notifyStep(run));
      default:
        return Promise.reject(ToolError.validation(`This step has the type "${String(def.type).slice(0, 40)}", which a scheduled task can't run.`));
    }
  }
}

