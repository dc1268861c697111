// Pure rules for rank checks: where the app stands in a search answer, how
// much demand the answer suggests, and which rank changes count as events.

export function positionOf(rows, appId) {
  const index = rows.findIndex((row) => row.app_id === appId);
  return index >= 0 ? index + 1 : null;
}

export function topNames(rows, count = 3) {
  return rows.slice(0, count).map((row) => row.name ?? `App ${row.app_id}`);
}

// A rough demand signal from the public search answer alone: popular searches
// are answered by apps with many ratings. It is a proxy, hence "low" confidence.
export function estimateVolume(rows) {
  const top = rows.slice(0, 5).map((row) => row.rating_count ?? 0);
  if (rows.length === 0) {
    return { score: 0, band: 'minimal', confidence: 'low', explanation: 'The App Store shows no apps for this search.' };
  }
  const mean = top.reduce((a, b) => a + b, 0) / top.length;
  const depth = Math.min(1, rows.length / 50);
  const score = Math.max(0, Math.min(100, Math.round(16 * Math.log10(1 + mean) * (0.6 + 0.4 * depth))));
  const band = score >= 70 ? 'high' : score >= 40 ? 'medium' : score >= 15 ? 'low' : 'minimal';
  return {
    score,
    band,
    confidence: 'low',
    explanation: `Estimated from the ratings of the top ${top.length} results and the ${rows.length} apps the search returned.`,
  };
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
