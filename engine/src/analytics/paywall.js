// The paywall answer: users who saw a paywall and users who converted through
// the SDK, for one period and the equal period before it, per day and per
// group, from Superwall's query rows.
import { daysFrom, dayCount, shiftDay, round2 } from './days.js';
import { DIMENSION_COLUMNS, paywallQuery, queryNumber } from '../integrations/superwall.js';

export const SUPPORTED_DIMENSIONS = Object.keys(DIMENSION_COLUMNS);
// Late SDK events can still arrive for days this recent.
const PROVISIONAL_DAYS = 2;

export const LIMITATIONS = [
  "Users are Superwall's approximate unique counts, so a period's users are not the sum of its days.",
  'SDK converted users are users with a completed transaction reported by the paywall SDK; purchases made elsewhere and refunds are not counted.',
  'Days are UTC calendar days by event time; the comparison uses the equal period right before.',
  'Users can appear in several breakdown groups and on several days; do not sum rows.',
];

export function previousPeriod(start, end) {
  const length = dayCount(start, end);
  const previousEnd = shiftDay(start, -1);
  return { start: shiftDay(previousEnd, -(length - 1)), end: previousEnd };
}

export function metricsOf(row) {
  const users = row ? queryNumber(row.paywall_users) : null;
  const converted = row ? queryNumber(row.converted_users) : null;
  return {
    paywall_users: users,
    converted_users: converted,
    conversion_rate_pct: users !== null && converted !== null && users > 0 ? round2((converted / users) * 100) : null,
  };
}

function changePct(current, previous) {
  return current !== null && previous !== null && previous > 0 ? round2(((current - previous) / previous) * 100) : null;
}

// The queries of one answer: totals of both periods, the days, and the groups.
export function paywallQueries({ application, environment, start, end, by = null, limit = 100 }) {
  const sandbox = environment === 'sandbox';
  const previous = previousPeriod(start, end);
  const queries = {
    totals: paywallQuery({ application, sandbox, from: start, toExclusive: shiftDay(end, 1) }),
    previous: paywallQuery({ application, sandbox, from: previous.start, toExclusive: shiftDay(previous.end, 1) }),
    daily: paywallQuery({ application, sandbox, from: start, toExclusive: shiftDay(end, 1), group: 'day' }),
  };
  // One group more than shown tells whether there were more.
  if (by) queries.groups = paywallQuery({ application, sandbox, from: start, toExclusive: shiftDay(end, 1), group: by, limit: limit + 1 });
  return queries;
}

// `rows`: { totals, previous, daily, groups? } as the query API answered them.
export function paywallAnswer({ appId, organization, application, environment, start, end, by = null, limit = 100, rows, today, collectedAt, dataMode = 'superwall' }) {
  const previous = previousPeriod(start, end);
  const totals = metricsOf(rows.totals[0]);
  const before = metricsOf(rows.previous[0]);
  const byDay = new Map(rows.daily.map((row) => [String(row.day ?? '').slice(0, 10), row]));
  // A day the events do not name had nobody; a day still to come has no figures yet.
  const zero = { paywall_users: 0, converted_users: 0 };
  const daily = daysFrom(start, end).map((day) => ({
    date: day,
    provisional: day >= shiftDay(today, -PROVISIONAL_DAYS),
    ...metricsOf(day > today ? null : byDay.get(day) ?? zero),
  }));
  const groupRows = by ? rows.groups ?? [] : [];
  const groups = groupRows.slice(0, limit).map((row) => ({ key: String(row.key ?? ''), ...metricsOf(row) }));
  const partialPeriod = end >= today;
  let status = 'ready';
  if (rows.totals.length === 0) status = 'unavailable';
  else if (totals.paywall_users === 0 && daily.every((day) => !day.paywall_users)) status = 'empty';
  else if (partialPeriod) status = 'partial';
  const comparison = {
    start: previous.start,
    end: previous.end,
    change_pct: {
      paywall_users: changePct(totals.paywall_users, before.paywall_users),
      converted_users: changePct(totals.converted_users, before.converted_users),
      conversion_rate_pct: changePct(totals.conversion_rate_pct, before.conversion_rate_pct),
    },
  };
  if (totals.conversion_rate_pct !== null && before.conversion_rate_pct !== null) {
    comparison.conversion_rate_change_pp = round2(totals.conversion_rate_pct - before.conversion_rate_pct);
  }
  return {
    app_id: String(appId),
    organization_id: organization,
    application_id: application,
    environment,
    data_mode: dataMode,
    start,
    end,
    status,
    freshness: 'live',
    collected_at: collectedAt,
    partial_period: partialPeriod,
    provisional: end >= shiftDay(today, -PROVISIONAL_DAYS),
    totals,
    previous: before,
    comparison,
    daily,
    groups,
    supported_dimensions: SUPPORTED_DIMENSIONS,
    limitations: LIMITATIONS,
    breakdown_truncated: groupRows.length > limit,
    ...(by ? { by } : {}),
  };
}
