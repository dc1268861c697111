// The user's own listing from App Store Connect, and the changes the engine saw in it.
import { appIdSchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId } from '../config.js';
import { readListing } from '../integrations/asc.js';
import { listingView, liveTexts } from '../tracking/listing.js';

const localeSchema = { type: 'string', maxLength: 20, description: 'A listing locale such as "en-US".' };

export function register(registry) {
  registry.define({
    name: 'get_my_listing',
    title: 'My listing',
    description: "Your app's listing texts as App Store Connect holds them: app infos and recent versions, in one locale (the primary one unless asked). Each reading that finds the live texts changed is kept for list_listing_versions.",
    annotations: READS_STORE,
    inputSchema: { properties: { app_id: appIdSchema, locale: localeSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const raw = await readListing(ctx.config, appId, { signal });
      const now = ctx.now().toISOString();
      let recorded = [];
      let publicName;
      try {
        ({ recorded, publicName } = await ctx.write(({ listings, apps }) => {
          const rows = [];
          for (const [locale, { fields, versionString }] of liveTexts(raw)) {
            const row = listings.record(appId, locale, fields, { versionString, now });
            if (row) rows.push(row);
          }
          return { recorded: rows, publicName: apps.knownName(appId) };
        }, { signal }));
      } catch (err) {
        // The listing itself was read; only the change record is missing.
        if (signal?.aborted) throw err;
        ctx.log(`could not record the listing of app ${appId}: ${err?.message ?? err}`);
      }
      return { ...listingView(raw, { locale: args.locale, publicName }), recorded };
    },
  });
}
