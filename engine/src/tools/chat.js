// Tools only the chat's model calls: asking the app to open one of its screens in a sheet.
import { ToolError } from '../errors.js';

// The screens the chat can open, case-sensitive, as the app reads them back.
export const APP_CONTROL_FEATURES = Object.freeze([
  'overview', 'scheduledTasks', 'research', 'keywords', 'competitors', 'reviews', 'opportunities',
  'analytics', 'ads', 'integrations', 'settings', 'apps', 'release', 'conversion', 'changes',
  'ai', 'ai_clients', 'asc', 'apple_ads', 'revenuecat', 'superwall', 'paywalls',
]);

export function register(registry) {
  registry.define({
    name: 'show_app_controls',
    title: 'Show app controls',
    description: "Opens one of the app's screens or settings for the user inside the chat (for example \"asc\" to connect App Store Connect, \"release\" for versions and submission). Nothing changes until the user acts on it.",
    annotations: Object.freeze({ readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false }),
    inputSchema: {
      properties: { feature: { type: 'string', enum: APP_CONTROL_FEATURES, description: 'The screen to open.' } },
      required: ['feature'],
    },
    async handler(args) {
      const feature = args.feature;
      if (typeof feature !== 'string' || !APP_CONTROL_FEATURES.includes(feature)) {
        throw ToolError.validation(`feature must be one of: ${APP_CONTROL_FEATURES.join(', ')}.`);
      }
      return { app_controls: { feature } };
    },
  });
}
