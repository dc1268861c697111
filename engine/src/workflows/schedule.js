// Which tasks are due: schedules by their next_run_at, event tasks by what
// background syncs observed since the task last looked. Each due task gets
// one run, unless one of its runs is still going.
import { nextRunAt } from './definitions.js';
import { rankDrops, runAppId } from './steps.js';

// The storefront an app's keywords are tracked in most, else the US.
export function trackedCountry(keywords, workspaceAppId) {
  const appId = Number(workspaceAppId);
  const counts = new Map();
  for (const k of keywords) if (k.app_id === appId) counts.set(k.country, (counts.get(k.country) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1])[0]?.[0] ?? 'US';
}

// The storefront the workspace's app is tracked in most, else the US.
export async function workspaceCountry(ctx, signal) {
  const keywords = await ctx.read(({ watch }) => watch.keywords(), { signal });
  return trackedCountry(keywords, ctx.config.workspaceAppId);
}

// What an event task sees since `since`, or null when nothing happened.
function observed(tables, workflow, since, config) {
  const { trigger, inputs } = workflow.definition;
  if (trigger.event === 'competitor_change') {
    const wanted = inputs.competitor_ids.length > 0 ? new Set(inputs.competitor_ids.map(Number)) : null;
    const events = tables.rivals.changes({ country: inputs.country, since, limit: 100 })
      .filter((e) => e.ts > since && (!wanted || wanted.has(e.app_id)));
    return events.length === 0 ? null : { event: 'competitor_change', changes: events.map(({ app_id, field, ts }) => ({ app_id: String(app_id), field, ts })) };
  }
  if (trigger.event === 'rank_drop') {
    const appId = runAppId(inputs, config);
    if (appId === null) return null;
    const keywords = tables.watch.keywords().filter((k) => k.app_id === appId && k.country === inputs.country);
    const drops = rankDrops(tables.ranks, keywords, appId, inputs.country).filter((d) => d.at > since);
    return drops.length === 0 ? null : { event: 'rank_drop', drops: drops.map(({ keyword, from, to }) => ({ keyword, from, to })) };
  }
  return null;
}

// Creates the runs that are due now; returns how many.
export function createDueRuns(tables, { now, config }) {
  const at = now.toISOString();
  let created = 0;
  for (const workflow of tables.workflows.list()) {
    if (!workflow.enabled) continue;
    const { trigger } = workflow.definition;
    if (trigger.kind === 'schedule') {
      if (!workflow.next_run_at || workflow.next_run_at > at) continue;
      if (!tables.workflows.activeRun(workflow.id)) {
        tables.workflows.createRun(workflow, { now: at, trigger: 'schedule' });
        created += 1;
      }
      tables.workflows.setNext(workflow.id, nextRunAt(trigger, { createdAt: workflow.created_at, now, after: true }));
    } else if (trigger.kind === 'event') {
      const since = workflow.last_event_check_at ?? workflow.updated_at;
      const seen = observed(tables, workflow, since, config);
      if (seen && !tables.workflows.activeRun(workflow.id)) {
        const run = tables.workflows.createRun(workflow, { now: at, trigger: 'event', detail: seen });
        run.record.logs.push({ ts: at, message: seen.event === 'rank_drop' ? `Rank drops: ${seen.drops.map((d) => d.keyword).join(', ')}` : `${seen.changes.length} competitor listing changes` });
        tables.workflows.forceRun(run, at);
        created += 1;
      }
      tables.workflows.eventsCheckedAt(workflow.id, at);
    }
  }
  return created;
}
