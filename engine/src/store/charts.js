// The chart names the tools and the sync use, and the store's feeds behind them.
export const CHART_FEEDS = Object.freeze({
  top_free: 'topfreeapplications',
  top_paid: 'toppaidapplications',
  top_grossing: 'topgrossingapplications',
  new_apps: 'newapplications',
  new_free: 'newfreeapplications',
  new_paid: 'newpaidapplications',
});

// Genre 0 is the whole store ("overall"), as the chart readings are saved.
export const OVERALL = 0;
