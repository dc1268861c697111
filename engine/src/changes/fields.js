// The listing fields a staged change can set: where each lives in App Store
// Connect, its limit and how App Store Connect counts it, and when a new value
// goes live.

// level "info": the app info's localization (App Information); "version": the
// version's localization. Promotional text is the one version field a live
// version takes, and it shows at once.
export const FIELDS = {
  name: { attr: 'name', level: 'info', label: 'Name', max: 30 },
  subtitle: { attr: 'subtitle', level: 'info', label: 'Subtitle', max: 30 },
  privacy_policy_url: { attr: 'privacyPolicyUrl', level: 'info', label: 'Privacy Policy URL', max: 255 },
  keywords: { attr: 'keywords', level: 'version', label: 'Keywords', max: 100, bytes: true },
  promotional_text: { attr: 'promotionalText', level: 'version', label: 'Promotional Text', max: 170, now: true },
  description: { attr: 'description', level: 'version', label: 'Description', max: 4000 },
  whats_new: { attr: 'whatsNew', level: 'version', label: "What's New", max: 4000 },
  marketing_url: { attr: 'marketingUrl', level: 'version', label: 'Marketing URL', max: 255 },
  support_url: { attr: 'supportUrl', level: 'version', label: 'Support URL', max: 255 },
};

// Fields App Store Connect won't leave empty.
export const REQUIRED_FIELDS = new Set(['name', 'description', 'support_url']);

// The keyword field counts UTF-8 bytes; every other field Unicode scalars, so
// an emoji is one, not two as JavaScript's length would say.
export function measure(field, text) {
  if (typeof text !== 'string') return 0;
  if (FIELDS[field]?.bytes) return Buffer.byteLength(text, 'utf8');
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

export function unitOf(field) {
  return FIELDS[field]?.bytes ? 'bytes' : 'characters';
}

// The sentence for a value over its field's limit, or null.
export function overLimit(field, text) {
  const spec = FIELDS[field];
  const length = measure(field, text);
  if (!spec || length <= spec.max) return null;
  return `${spec.label} is ${length} ${unitOf(field)}, over App Store Connect's limit of ${spec.max} ${unitOf(field)}.`;
}

export function goesLive(field) {
  return FIELDS[field]?.now ? 'now' : 'after_review';
}

// PREPARE_FOR_SUBMISSION -> "Prepare for Submission", as App Store Connect shows it.
const SMALL_WORDS = new Set(['for', 'of', 'and', 'with', 'by']);
export function stateWords(state) {
  return String(state ?? '')
    .toLowerCase()
    .split('_')
    .filter(Boolean)
    .map((word, i) => (i > 0 && SMALL_WORDS.has(word) ? word : word[0].toUpperCase() + word.slice(1)))
    .join(' ');
}

// Display names of App Store Connect's listing locales.
export const LOCALE_NAMES = {
  ar: 'Arabic', ca: 'Catalan', cs: 'Czech', da: 'Danish', 'de-DE': 'German', el: 'Greek',
  'en-AU': 'English (Australia)', 'en-CA': 'English (Canada)', 'en-GB': 'English (U.K.)', 'en-US': 'English (U.S.)',
  'es-ES': 'Spanish (Spain)', 'es-MX': 'Spanish (Mexico)', fi: 'Finnish', 'fr-CA': 'French (Canada)', 'fr-FR': 'French',
  he: 'Hebrew', hi: 'Hindi', hr: 'Croatian', hu: 'Hungarian', id: 'Indonesian', it: 'Italian', ja: 'Japanese', ko: 'Korean',
  ms: 'Malay', 'nl-NL': 'Dutch', no: 'Norwegian', pl: 'Polish', 'pt-BR': 'Portuguese (Brazil)', 'pt-PT': 'Portuguese (Portugal)',
  ro: 'Romanian', ru: 'Russian', sk: 'Slovak', sv: 'Swedish', th: 'Thai', tr: 'Turkish', uk: 'Ukrainian', vi: 'Vietnamese',
  'zh-Hans': 'Chinese (Simplified)', 'zh-Hant': 'Chinese (Traditional)',
};
