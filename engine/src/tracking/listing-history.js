// The reckoning behind the listing history: what was seen after a version,
// how two versions differ, a version as text to copy by hand, and the
// before/after figures of a change over equal periods.

const DAY_MS = 86_400_000;
// Windows observed after a version, in days.
const WINDOWS = [7, 14];
// Tracked keywords shown per window.
const WINDOW_KEYWORDS = 5;

// Texts a restore can stage again, in listing order.
export const RESTORABLE = ['name', 'subtitle', 'keywords', 'promotional_text', 'description', 'whats_new'];

const FIELD_ORDER = ['name', 'subtitle', 'keywords', 'promotional_text', 'description', 'whats_new', 'screenshots', 'icon'];
const FIELD_LABELS = {
  name: 'Title',
  subtitle: 'Subtitle',
  keywords: 'Keyword field',
  promotional_text: 'Promotional text',
  description: 'Description',
  whats_new: 'Release notes',
  screenshots: 'Screenshots',
  icon: 'Icon',
};

export function fieldLabel(key) {
  return FIELD_LABELS[key] ?? key.split('_').filter(Boolean).map((w) => w[0].toUpperCase() + w.slice(1)).join(' ');
}

// ---- observed results -------------------------------------------------------

// One entry per window: "pending" until the window has passed, "unavailable"
// when no tracked keyword was checked in it, else "observed" with the ranks.
export function observedWindows(observations, appId, country, version, now) {
  const start = Date.parse(version.ts);
  if (Number.isNaN(start) || version.changed_fields.length === 0) return [];
  const tracked = observations.keywords(appId, country, WINDOW_KEYWORDS);
  return WINDOWS.map((days) => {
    const end = new Date(start + days * DAY_MS).toISOString();
    if (start + days * DAY_MS > now.getTime()) return { days, status: 'pending' };
    const keywords = tracked.map(({ keyword, keyword_norm: norm }) => {
      const before = observations.before(appId, country, norm, version.ts);
      const after = observations.after(appId, country, norm, version.ts, end);
      return {
        keyword,
        before: before ? { position: before.position } : null,
        after: after ? { position: after.position } : null,
      };
    });
    const seen = keywords.some((k) => k.after !== null);
    return seen ? { days, status: 'observed', keywords } : { days, status: 'unavailable', keywords };
  });
}

// ---- comparison -----------------------------------------------------------------

function terms(text) {
  return typeof text === 'string' ? text.split(',').map((t) => t.trim()).filter(Boolean) : [];
}

function keywordDiff(before, after) {
  const was = terms(before);
  const now = terms(after);
  const key = (t) => t.toLowerCase();
  const wasKeys = new Set(was.map(key));
  const nowKeys = new Set(now.map(key));
  return {
    added: now.filter((t) => !wasKeys.has(key(t))),
    removed: was.filter((t) => !nowKeys.has(key(t))),
    kept: now.filter((t) => wasKeys.has(key(t))),
  };
}

function images(value) {
  return Array.isArray(value) ? value.filter((v) => typeof v === 'string') : [];
}

// Screenshot sets by position: what went in and out, how many slots took a
// new image, and whether the images both sets share changed their order.
export function screenshotDiff(before, after) {
  const was = images(before);
  const now = images(after);
  const rows = [];
  for (let i = 0; i < Math.max(was.length, now.length); i += 1) rows.push({ before: was[i] ?? null, after: now[i] ?? null });
  const added = now.filter((url) => !was.includes(url));
  const removed = was.filter((url) => !now.includes(url));
  const replaced = rows.filter((row) => row.before !== null && row.after !== null && row.before !== row.after && !was.includes(row.after)).length;
  const shared = was.filter((url) => now.includes(url));
  const sharedNow = now.filter((url) => was.includes(url));
  const reordered = shared.some((url, i) => sharedNow[i] !== url);
  return { rows, added, removed, replaced, reordered };
}

function kindOf(key) {
  if (key === 'keywords') return 'keywords';
  if (key === 'screenshots') return 'screenshots';
  if (key === 'icon') return 'image';
  return 'text';
}

function textOf(value) {
  return typeof value === 'string' ? value : null;
}

export function compareVersions(from, to) {
  const keys = [...new Set([...Object.keys(from.fields), ...Object.keys(to.fields)])];
  const ordered = [...FIELD_ORDER.filter((k) => keys.includes(k)), ...keys.filter((k) => !FIELD_ORDER.includes(k)).sort()];
  const fields = ordered.map((key) => {
    const before = from.fields[key] ?? null;
    const after = to.fields[key] ?? null;
    const kind = kindOf(key);
    const entry = { key, label: fieldLabel(key), kind };
    if (kind === 'screenshots') {
      entry.diff = screenshotDiff(before, after);
      entry.changed = JSON.stringify(images(before)) !== JSON.stringify(images(after));
      return entry;
    }
    entry.before = textOf(before);
    entry.after = textOf(after);
    entry.changed = (entry.before ?? '') !== (entry.after ?? '');
    if (kind === 'keywords') entry.diff = keywordDiff(before, after);
    return entry;
  });
  return { from, to, same_locale: from.locale === to.locale, fields };
}

// ---- manual restore ---------------------------------------------------------------

export function manualText(version) {
  const lines = [`Listing saved ${version.ts.slice(0, 10)} (${version.locale})`];
  for (const key of RESTORABLE) {
    const value = version.fields[key];
    if (typeof value !== 'string') continue;
    lines.push('', `${fieldLabel(key)}:`, value);
  }
  return lines.join('\n');
}

// ---- impact ----------------------------------------------------------------------------

function dayOf(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function shift(day, days) {
  return dayOf(Date.parse(`${day}T00:00:00Z`) + days * DAY_MS);
}

const round2 = (value) => Math.round(value * 100) / 100;

// Reports of the last days may still be revised.
const PROVISIONAL_DAYS = 3;
// Fewer product-page views than this in a period say little.
const SMALL_SAMPLE_VIEWS = 100;

function period(reports, start, end, today) {
  const missingEngagement = [];
  const missingDownloads = [];
  let both = 0;
  const sums = { impressions: null, page_views: null, downloads: null };
  const add = (key, value) => {
    if (value === null || value === undefined) return;
    sums[key] = (sums[key] ?? 0) + value;
  };
  let viewsWithBoth = 0;
  let downloadsWithBoth = 0;
  let requested = 0;
  for (let day = start; day <= end; day = shift(day, 1)) {
    requested += 1;
    const row = reports.get(day);
    const engagement = row && row.impressions !== null && row.page_views !== null;
    const downloads = row && row.downloads !== null;
    if (!engagement) missingEngagement.push(day);
    if (!downloads) missingDownloads.push(day);
    if (row) {
      add('impressions', row.impressions);
      add('page_views', row.page_views);
      add('downloads', row.downloads);
    }
    if (engagement && downloads) {
      both += 1;
      viewsWithBoth += row.page_views;
      downloadsWithBoth += row.downloads;
    }
  }
  return {
    start,
    end,
    total_downloads: sums.downloads,
    product_page_views: sums.page_views,
    impressions: sums.impressions,
    download_to_page_view_ratio_pct: viewsWithBoth > 0 ? round2((downloadsWithBoth / viewsWithBoth) * 100) : null,
    days_with_both_reports: both,
    requested_days: requested,
    missing_engagement_dates: missingEngagement,
    missing_download_dates: missingDownloads,
    provisional: end >= shift(today, -PROVISIONAL_DAYS),
    sample_sufficient: both * 2 >= requested && (sums.page_views ?? 0) >= SMALL_SAMPLE_VIEWS,
  };
}

function difference(before, after) {
  if (before === null || after === null) return { absolute: null, before, after, relative_pct: null };
  return { absolute: round2(after - before), before, after, relative_pct: before === 0 ? null : round2(((after - before) / before) * 100) };
}

function explain(status, days, date, diff) {
  if (status === 'no_data') {
    return 'No stored product-page reports cover these periods. Refresh Analytics → Conversion to load them.';
  }
  const change = diff.total_downloads.absolute;
  const moved = change === null || change === 0 ? 'stayed level' : `went ${change > 0 ? 'up' : 'down'} by ${Math.abs(change)}`;
  const line = `Downloads ${moved} in the ${days} days after ${date}, against the ${days} days before.`;
  return status === 'partial' ? `${line} Some daily reports are missing, so the totals cover fewer days.` : line;
}

export function impactOf({ listings, pageReports }, { appId, storefront, days, event, now }) {
  const today = dayOf(now.getTime());
  const before = { start: shift(event.date, -days), end: shift(event.date, -1) };
  const after = { start: shift(event.date, 1), end: shift(event.date, days) };
  const reports = pageReports.range(appId, storefront, before.start, after.end);
  const b = period(reports, before.start, before.end, today);
  const a = period(reports, after.start, after.end, today);
  let status = 'partial';
  if (b.days_with_both_reports === 0 || a.days_with_both_reports === 0) status = 'no_data';
  else if (b.days_with_both_reports === b.requested_days && a.days_with_both_reports === a.requested_days) status = 'ready';
  const differences = {
    total_downloads: difference(b.total_downloads, a.total_downloads),
    product_page_views: difference(b.product_page_views, a.product_page_views),
    impressions: difference(b.impressions, a.impressions),
    download_to_page_view_ratio_pct: difference(b.download_to_page_view_ratio_pct, a.download_to_page_view_ratio_pct),
  };
  const overlap = listings.changedBetween(appId, before.start, after.end).filter((other) => (event.version
    ? other.id !== event.version.id
    : !(other.date === event.date && other.locale === event.locale)));
  return {
    app_id: String(appId),
    locale: event.locale,
    storefront_country: storefront,
    storefront,
    event_date: event.date,
    period_days: days,
    status,
    explanation: explain(status, days, event.date, differences),
    before: b,
    after: a,
    differences,
    overlap_changes: overlap.map(({ date, locale }) => ({ date, locale })),
    history_missing: event.version ? false : !listings.recordedOn(appId, event.locale, event.date),
    metric_definitions: {
      download_to_page_view_ratio_pct: 'Downloads divided by product-page views on days with both reports, in percent; not Apple\'s Conversion Rate.',
    },
    change: event.version ? { id: event.version.id, locale: event.version.locale, ts: event.version.ts, changed_fields: event.version.changed_fields } : null,
  };
}
