// All tool families, registered into one registry in catalogue order.
import { ToolRegistry } from '../protocol/registry.js';
import * as storeData from './store-data.js';
import * as reviews from './reviews.js';
import * as tracking from './tracking.js';
import * as workflows from './workflows.js';
import * as listing from './listing.js';
import * as listingHistory from './listing-history.js';
import * as keywords from './keywords.js';
import * as competitors from './competitors.js';
import * as rivals from './rivals.js';
import * as changes from './changes.js';
import * as batches from './batches.js';
import * as research from './research.js';
import * as suggest from './suggest.js';
import * as opportunities from './opportunities.js';
import * as release from './release.js';
import * as chat from './chat.js';
import * as analytics from './analytics.js';
import * as localization from './localization.js';

export const FAMILIES = [storeData, reviews, tracking, listing, localization, listingHistory, keywords, competitors, rivals, changes, batches, suggest, release, research, opportunities, analytics, workflows, chat];

export function buildRegistry(extraFamilies = []) {
  const registry = new ToolRegistry();
  for (const family of [...FAMILIES, ...extraFamilies]) family.register(registry);
  return registry;
}
