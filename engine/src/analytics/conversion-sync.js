// Brings an app's daily analytics reports from App Store Connect into the
// database, a limited number of instances per call so that one sync stays
// short; what is left is counted for the next one.
import { ToolError } from '../errors.js';
import { isAbort } from '../errors.js';
import { REPORTS, activeRequests, standardReports, dailyInstances, instanceFiles, readReportFile } from '../integrations/asc-analytics.js';

export const INSTANCES_PER_SYNC = 20;

export async function syncConversion(ctx, { appId, start, end }, { signal, progress = () => {}, limit = INSTANCES_PER_SYNC } = {}) {
  const opts = { signal };
  const now = () => ctx.now().toISOString();
  const requests = await activeRequests(ctx.config, appId, opts);
  if (requests.length === 0) {
    const outcome = { syncedAt: now(), setupRequired: true, remainingInstances: 0, errors: [] };
    await ctx.write(({ conversion }) => conversion.recordSync(appId, outcome), { signal });
    return { app_id: String(appId), start, end, setup_required: true, imported_instances: 0, remaining_instances: 0, days_imported: 0, errors: [], synced_at: outcome.syncedAt };
  }

  // Every daily instance of the period not read yet, the newest first.
  const pending = [];
  const seen = new Set();
  for (const request of requests) {
    const reports = await standardReports(ctx.config, request.id, opts);
    for (const [kind, reportId] of Object.entries(reports)) {
      for (const instance of await dailyInstances(ctx.config, reportId, start, end, opts)) {
        if (seen.has(instance.id)) continue;
        seen.add(instance.id);
        pending.push({ kind, ...instance });
      }
    }
  }
  const fresh = await ctx.read(({ conversion }) => pending.filter((item) => !conversion.imported(appId, item.id)), { signal });
  fresh.sort((a, b) => (a.processingDate < b.processingDate ? 1 : a.processingDate > b.processingDate ? -1 : a.kind < b.kind ? -1 : 1));
  const chosen = fresh.slice(0, limit);

  const errors = [];
  let imported = 0;
  const days = new Set();
  for (const [index, instance] of chosen.entries()) {
    progress(index, chosen.length, `Importing ${REPORTS[instance.kind].title.toLowerCase()} of ${instance.processingDate}`);
    try {
      const rows = (await instanceFiles(ctx.config, instance.id, opts)).flatMap((text) => readReportFile(instance.kind, text, appId));
      // A file without a row of this app still covers its day: nothing happened.
      const covered = rows.length > 0 ? [...new Set(rows.map((row) => row.day))] : [instance.processingDate];
      const taken = await ctx.write(({ conversion }) => conversion.importInstance(appId, {
        report: instance.kind, instanceId: instance.id, processingDate: instance.processingDate, days: covered, rows,
      }, now()), { signal });
      for (const day of taken) days.add(day);
      imported += 1;
    } catch (err) {
      if (signal?.aborted || isAbort(err)) throw err;
      // Authentication and reachability end the sync; a bad file is skipped.
      if (err instanceof ToolError && ['AUTHENTICATION_REQUIRED', 'ACCESS_DENIED', 'AGREEMENT_REQUIRED', 'CONNECTION_FAILED', 'RATE_LIMITED'].includes(err.code)) throw err;
      errors.push(`${REPORTS[instance.kind].title} of ${instance.processingDate}: ${err instanceof ToolError ? err.message : 'it could not be imported.'}`);
    }
  }
  progress(chosen.length, chosen.length, 'Reports imported');
  const outcome = { syncedAt: now(), setupRequired: false, remainingInstances: fresh.length - chosen.length, errors };
  await ctx.write(({ conversion }) => conversion.recordSync(appId, outcome), { signal });
  return {
    app_id: String(appId),
    start,
    end,
    setup_required: false,
    imported_instances: imported,
    remaining_instances: outcome.remainingInstances,
    days_imported: days.size,
    errors,
    synced_at: outcome.syncedAt,
  };
}
