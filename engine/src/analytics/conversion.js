// The conversion answer: impressions, product-page views and downloads of one
// app over one period, per day and per group, from daily report rows. Stored
// reports and the synthetic sample go through the same reckoning, so the
// sample behaves exactly as real data does.
import { daysFrom, dayOf, shiftDay, round2 } from './days.js';

export const DIMENSIONS = ['source', 'territory', 'device'];
// Days this recent can still be restated by Apple.
export const PROVISIONAL_DAYS = 3;

const REAL_LIMITATIONS = [
  "Figures come from Apple's daily analytics reports (App Store Discovery and Engagement, App Downloads) as far as the last sync imported them.",
  "Impressions count Apple's impression event; product-page views are counted apart and are not part of them.",
  'Downloads are first-time downloads plus redownloads; updates and restores are left out.',
  'Apple leaves out rows under its privacy thresholds, so small groups can read low.',
  `Days are UTC report dates; the last ${PROVISIONAL_DAYS} days can still change.`,
];
const SAMPLE_LIMITATIONS = [
  'Sample data: synthetic figures for exploring this screen, not your App Store reports.',
  ...REAL_LIMITATIONS.slice(1),
];

// `rows`: sums per day and group key { day, key, impressions, page_views,
// first_time_downloads, redownloads }, filters already applied, null where no
// report carried the figure. `reports`: day -> { engagement, downloads },
// which reports exist for the day. A report that exists but has no row for a
// group says the group had none that day (0); a report that does not exist
// leaves the figure null.
export function conversionAnswer({ appId, dataMode, start, end, by, territory = '', source = '', rows, territories, sources, reports, sync = null, today, limitations }) {
  const days = daysFrom(start, end);
  const has = (day) => reports.get(day) ?? { engagement: false, downloads: false };

  const perDay = new Map(days.map((day) => [day, emptySums()]));
  const perGroup = new Map();
  for (const row of rows) {
    const sums = perDay.get(row.day);
    if (!sums) continue;
    add(sums, row);
    const key = String(row.key);
    if (!perGroup.has(key)) perGroup.set(key, new Map());
    const byDay = perGroup.get(key);
    if (!byDay.has(row.day)) byDay.set(row.day, emptySums());
    add(byDay.get(row.day), row);
  }

  const daily = days.map((day) => {
    const { engagement, downloads } = has(day);
    return { date: day, engagement, downloads, provisional: day >= shiftDay(today, -PROVISIONAL_DAYS), ...dayMetrics(perDay.get(day), engagement, downloads) };
  });
  const totals = periodMetrics(days.map((day) => [has(day), perDay.get(day)]));
  const empty = emptySums();
  const groups = [...perGroup].map(([key, byDay]) => ({
    key,
    ...periodMetrics(days.map((day) => [has(day), byDay.get(day) ?? empty])),
  }));
  groups.sort((a, b) => (b.product_page_views ?? -1) - (a.product_page_views ?? -1) || (b.impressions ?? -1) - (a.impressions ?? -1) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));

  const withData = days.filter((day) => has(day).engagement || has(day).downloads).length;
  const matched = days.filter((day) => has(day).engagement && has(day).downloads).length;
  let status = 'ready';
  if (withData === 0) status = 'empty';
  else if (matched < days.length) status = 'partial';
  return {
    app_id: String(appId),
    data_mode: dataMode,
    status,
    start,
    end,
    by,
    territory: territory === '' ? null : territory,
    source: source === '' ? null : source,
    totals,
    daily,
    groups,
    coverage: { days_with_data: withData, matched_days: matched, requested_days: days.length },
    limitations: limitations ?? (dataMode === 'sample' ? SAMPLE_LIMITATIONS : REAL_LIMITATIONS),
    available_territories: [...territories].sort(),
    available_sources: [...sources].sort(),
    last_synced_at: sync?.synced_at ?? null,
    last_sync: sync ? { setup_required: sync.setup_required, remaining_instances: sync.remaining_instances, errors: sync.errors } : null,
  };
}

// Report rows { day, territory, source, device, <4 figures> } summed per day
// and key of `by`, as the database sums them for stored reports.
export function aggregateFacts(facts, { start, end, by, territory = '', source = '' }) {
  const territories = new Set();
  const sources = new Set();
  const sums = new Map();
  for (const row of facts) {
    if (row.day < start || row.day > end) continue;
    territories.add(row.territory);
    sources.add(row.source);
    if ((territory !== '' && row.territory !== territory) || (source !== '' && row.source !== source)) continue;
    const id = `${row.day}\t${row[by]}`;
    let entry = sums.get(id);
    if (!entry) {
      entry = { day: row.day, key: row[by], impressions: null, page_views: null, first_time_downloads: null, redownloads: null };
      sums.set(id, entry);
    }
    for (const figure of FIGURES) if (Number.isFinite(row[figure])) entry[figure] = (entry[figure] ?? 0) + row[figure];
  }
  return { rows: [...sums.values()], territories: [...territories], sources: [...sources] };
}

const FIGURES = ['impressions', 'page_views', 'first_time_downloads', 'redownloads'];

function emptySums() {
  return { impressions: 0, page_views: 0, first_time_downloads: 0, redownloads: 0 };
}

function add(sums, row) {
  for (const key of FIGURES) {
    if (Number.isFinite(row[key])) sums[key] += row[key];
  }
}

function rate(downloads, views) {
  return views > 0 ? round2((downloads / views) * 100) : null;
}

function dayMetrics(sums, engagement, downloads) {
  const total = sums.first_time_downloads + sums.redownloads;
  return {
    impressions: engagement ? sums.impressions : null,
    product_page_views: engagement ? sums.page_views : null,
    first_time_downloads: downloads ? sums.first_time_downloads : null,
    redownloads: downloads ? sums.redownloads : null,
    total_downloads: downloads ? total : null,
    download_to_page_view_rate_pct: engagement && downloads ? rate(total, sums.page_views) : null,
  };
}

// Sums over the days that have each report; the ratio only over days that
// have both, so a missing report never reads as a fall.
function periodMetrics(entries) {
  let engagementDays = 0;
  let downloadDays = 0;
  const sums = emptySums();
  let matchedViews = 0;
  let matchedDownloads = 0;
  for (const [{ engagement, downloads }, day] of entries) {
    if (engagement) {
      engagementDays += 1;
      sums.impressions += day.impressions;
      sums.page_views += day.page_views;
    }
    if (downloads) {
      downloadDays += 1;
      sums.first_time_downloads += day.first_time_downloads;
      sums.redownloads += day.redownloads;
    }
    if (engagement && downloads) {
      matchedViews += day.page_views;
      matchedDownloads += day.first_time_downloads + day.redownloads;
    }
  }
  const matched = entries.some(([has]) => has.engagement && has.downloads);
  return {
    impressions: engagementDays > 0 ? sums.impressions : null,
    product_page_views: engagementDays > 0 ? sums.page_views : null,
    first_time_downloads: downloadDays > 0 ? sums.first_time_downloads : null,
    redownloads: downloadDays > 0 ? sums.redownloads : null,
    total_downloads: downloadDays > 0 ? sums.first_time_downloads + sums.redownloads : null,
    download_to_page_view_rate_pct: matched ? rate(matchedDownloads, matchedViews) : null,
  };
}

// MARK: sample data

const SAMPLE_TERRITORIES = [['US', 1], ['GB', 0.34], ['DE', 0.3], ['FR', 0.22], ['JP', 0.26], ['CA', 0.18], ['AU', 0.14], ['BR', 0.12]];
const SAMPLE_SOURCES = [['App Store search', 1], ['App Store browse', 0.45], ['Web referrer', 0.12], ['App referrer', 0.08]];
const SAMPLE_DEVICES = [['iPhone', 1], ['iPad', 0.22]];

// A stable number in [0, 1) for one text (FNV-1a, then a final mix).
function noise(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  h ^= h >>> 15;
  h = Math.imul(h, 0x2c1b3c6d);
  h ^= h >>> 12;
  return (h >>> 0) / 2 ** 32;
}

// Synthetic report rows for every day before `today` in the period: the same
// app and day always give the same figures, whatever the period asked.
export function sampleFacts(appId, start, end, today) {
  const facts = [];
  const reports = new Map();
  for (const day of daysFrom(start, end)) {
    if (day >= today) continue;
    reports.set(day, { engagement: true, downloads: true });
    const n = Date.parse(`${day}T00:00:00Z`) / 86_400_000;
    const season = 1 + 0.18 * Math.sin(n / 5) + (new Date(n * 86_400_000).getUTCDay() % 6 === 0 ? 0.12 : 0);
    for (const [territory, tw] of SAMPLE_TERRITORIES) {
      for (const [source, sw] of SAMPLE_SOURCES) {
        for (const [device, dw] of SAMPLE_DEVICES) {
          const seed = `${appId}|${day}|${territory}|${source}|${device}`;
          const base = 420 * tw * sw * dw * season * (0.8 + 0.4 * noise(seed));
          const views = Math.round(base * (0.2 + 0.06 * noise(`${seed}|v`)));
          const first = Math.round(views * (0.25 + 0.12 * noise(`${seed}|d`)));
          facts.push({
            day, territory, source, device,
            impressions: Math.round(base),
            page_views: views,
            first_time_downloads: first,
            redownloads: Math.round(first * (0.1 + 0.15 * noise(`${seed}|r`))),
          });
        }
      }
    }
  }
  return { facts, reports };
}

export function todayOf(now) {
  return dayOf(now.getTime());
}
