// Which account integrations this process was given credentials for. The app
// passes them as environment variables; they are never logged or passed on.
import { constantAnswer } from '../protocol/envelope.js';

export const INTEGRATIONS = {
  asc: { required: ['ASO_ASC_ISSUER_ID', 'ASO_ASC_KEY_ID', 'ASO_ASC_PRIVATE_KEY'] },
  apple_ads: { required: ['ASO_APPLE_ADS_CLIENT_ID', 'ASO_APPLE_ADS_TEAM_ID', 'ASO_APPLE_ADS_KEY_ID', 'ASO_APPLE_ADS_PRIVATE_KEY'] },
  revenuecat: { required: ['ASO_REVENUECAT_SECRET_KEY'] },
  superwall: { required: ['ASO_SUPERWALL_ORGANIZATION_ID', 'ASO_SUPERWALL_API_KEY'] },
};

export function isConfigured(env, id) {
  return INTEGRATIONS[id].required.every((name) => typeof env[name] === 'string' && env[name].trim() !== '');
}

const DESCRIPTIONS = [
  {
    id: 'public',
    name: 'App research',
    requires_credentials: false,
    missing_without_it: [],
    known_limitations: [
      'Public App Store data only: search ranks, listings, charts and reviews.',
      'Search volume is an estimate from public results, not Apple data.',
    ],
  },
  {
    id: 'asc',
    name: 'App Store Connect',
    requires_credentials: true,
    missing_without_it: ['confirming that an app is yours', 'editing and submitting your listing', 'conversion analytics'],
    known_limitations: ['Needs an API key with App Manager access or higher.'],
  },
  {
    id: 'apple_ads',
    name: 'Apple Ads',
    requires_credentials: true,
    missing_without_it: ['search popularity from Apple Ads', 'keyword bid insights'],
    known_limitations: ['Popularity is only available for storefronts where Apple Ads runs.'],
  },
  {
    id: 'revenuecat',
    name: 'RevenueCat',
    requires_credentials: true,
    missing_without_it: ['revenue and subscription metrics'],
    known_limitations: ['Reads project metrics only; nothing is changed in RevenueCat.'],
  },
  {
    id: 'superwall',
    name: 'Superwall',
    requires_credentials: true,
    missing_without_it: ['paywall analytics'],
    known_limitations: ['Reads paywall results only; nothing is changed in Superwall.'],
  },
];

// The list for each combination of configured integrations, made once: building the objects
// afresh on every call cost more than the rest of the call. Frozen, as callers share them.
const ANSWERS = new Map();

function capabilitiesFor(env) {
  const flags = DESCRIPTIONS.map((source) => (source.requires_credentials ? isConfigured(env, source.id) : true));
  const key = flags.map((flag) => (flag ? '1' : '0')).join('');
  let answer = ANSWERS.get(key);
  if (!answer) {
    answer = constantAnswer({
      connections: DESCRIPTIONS.map((source, i) => ({
        ...structuredClone(source),
        configured: flags[i],
        auth_status: source.requires_credentials ? (flags[i] ? 'configured' : 'not_configured') : 'public',
      })),
    });
    ANSWERS.set(key, answer);
  }
  return answer;
}

export function dataCapabilities(env) {
  return capabilitiesFor(env).connections;
}

// The whole answer of get_data_capabilities: `{ connections }`.
export function dataCapabilitiesAnswer(env) {
  return capabilitiesFor(env);
}
