// Pure rules for rank checks: where the app stands in a search answer, how
// much demand the answer suggests, and which rank changes count as events.
import { demand, volume } from '../estimates.js';

export function positionOf(rows, appId) {
  const index = rows.findIndex((row) => row.app_id === appId);
  return index >= 0 ? index + 1 : null;
}

export function topNames(rows, count = 3) {
  return rows.slice(0, count).map((row) => row.name ?? `App ${row.app_id}`);
}

// The keyword's volume estimate from one search answer (see estimates.js).
export function estimateVolume(rows, hintRank) {
  return volume({ demand: demand({ apps: rows, resultCount: rows.length }), hintRank, resultCount: rows.length, apps: rows });
}

// previous: undefined when never checked, null when not ranked.
export function rankEvent(keyword, country, appId, previous, position) {
  if (previous === undefined || previous === position) return null;
  let type = 'keyword_rank_moved';
  if (previous === null) type = 'keyword_ranked';
  else if (position === null) type = 'keyword_unranked';
  return { type, country, subject: keyword, app_id: appId, detail: { from: previous, to: position } };
}

const WATCHED_FIELDS = [
  ['version', 'app_version_changed'],
  ['name', 'app_name_changed'],
  ['price', 'app_price_changed'],
  ['developer', 'app_developer_changed'],
];

// Changes between two snapshots of a competitor app.
export function appEvents(before, after, country) {
  if (!before) return [];
  const events = [];
  for (const [field, type] of WATCHED_FIELDS) {
    if (before[field] !== undefined && after[field] !== undefined && before[field] !== after[field]) {
      events.push({ type, country, subject: after.name ?? `App ${after.app_id}`, app_id: after.app_id, detail: { old: before[field], new: after[field] } });
    }
  }
  return events;
}

export function snapshotOf(row) {
  const { app_id, name, developer, version, price, currency, rating, rating_count, icon, last_updated } = row;
  return JSON.parse(JSON.stringify({ app_id, name, developer, version, price, currency, rating, rating_count, icon, last_updated }));
}
