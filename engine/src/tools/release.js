// The next App Store version of the user's own app: where it stands, creating
// it, and submitting it with a build for review. Creating and submitting are in
// the approval set (protocol/gate.js): only the user, from the app, runs them.
import { appIdSchema } from '../protocol/registry.js';
import { parseAppId } from '../config.js';
import { ToolError } from '../errors.js';
import { readRelease, createVersion, submitVersion, EDITABLE_STATES, REVIEW_STATES, RELEASING_STATES } from '../integrations/asc.js';

const READS_CONNECT = Object.freeze({ readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: true });
const WRITES_CONNECT = Object.freeze({ readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true });
const ascIdSchema = { type: 'string', minLength: 1, maxLength: 100, description: 'An App Store Connect id, as the release status gives it.' };
const VERSION_PATTERN = /^\d{1,4}(\.\d{1,4}){0,2}$/;

function buildView(build) {
  const view = { id: build.id };
  if (build.number !== null) view.number = build.number;
  if (build.version !== null) view.version = build.version;
  if (build.uploaded !== null) view.uploaded = build.uploaded;
  return view;
}

function versionView(version) {
  if (!version) return undefined;
  const view = { id: version.id, version: version.version ?? '?', state: version.state };
  if (version.build) view.build = buildView(version.build);
  return view;
}

// "2.3" → "2.4", "1.9.9" → "1.9.10"; no live version starts at 1.0.
export function suggestedVersion(live) {
  const text = live?.version ?? '';
  if (!VERSION_PATTERN.test(text)) return '1.0';
  const parts = text.split('.').map(Number);
  if (parts.length === 1) parts.push(0);
  parts[parts.length - 1] += 1;
  return parts.join('.');
}

// The one status object every release tool answers.
export function releaseStatus({ live, next, builds }) {
  const usable = builds.filter((b) => b.processing === 'VALID' && !b.expired);
  const offered = next ? usable.filter((b) => b.version === next.version) : [];
  const others = usable.filter((b) => !offered.includes(b)).slice(0, 5);
  const notes = next?.notes ?? [];
  let step;
  let nextStep;
  if (!next) {
    step = 'create_version';
    nextStep = 'Create the next version in App Store Connect. It copies your current listing.';
  } else if (REVIEW_STATES.has(next.state)) {
    step = 'in_review';
    nextStep = `Version ${next.version ?? '?'} is with Apple for review. Apple usually answers within a day or two.`;
  } else if (RELEASING_STATES.has(next.state)) {
    step = 'awaiting_release';
    nextStep = `Apple approved version ${next.version ?? '?'}. Release it in App Store Connect when you are ready.`;
  } else if (EDITABLE_STATES.has(next.state) && (offered.length > 0 || next.build)) {
    step = 'submit';
    nextStep = `Choose the build for version ${next.version ?? '?'} and submit it for review.`;
  } else {
    step = 'upload_build';
    nextStep = `Upload a build of version ${next.version ?? '?'} from Xcode. It appears here once Apple has processed it.`;
  }
  // An update tells shoppers what's new in every language; a first version has nothing to compare with.
  const blockers = next && live && step === 'submit'
    ? notes.filter((n) => n.text.trim() === '').map((n) => `Release notes missing for ${n.locale}`)
    : [];
  const status = {
    step,
    next_step: nextStep,
    release_notes: notes.map((n) => ({ locale: n.locale, text: n.text })),
    blockers,
    builds: offered.map(buildView),
    other_builds: others.map(buildView),
    suggested_version: next ? next.version ?? '' : suggestedVersion(live),
  };
  if (live) status.live = versionView(live);
  if (next) status.next = versionView(next);
  return status;
}

export function register(registry) {
  registry.define({
    name: 'get_release_status',
    title: 'Release status',
    description: "Where your app's next App Store version stands: the step (create_version, upload_build, submit, in_review, awaiting_release), the live and next versions, the builds to submit, release notes per locale and what still blocks a submission.",
    annotations: READS_CONNECT,
    inputSchema: { properties: { app_id: appIdSchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      return { status: releaseStatus(await readRelease(ctx.config, appId, { signal })) };
    },
  });

  registry.define({
    name: 'create_app_version',
    title: 'Create app version',
    description: 'Creates the next iOS version in App Store Connect (it copies the current listing). Only the user can run it, from the Orvane app.',
    annotations: WRITES_CONNECT,
    inputSchema: {
      properties: { app_id: appIdSchema, version: { type: 'string', maxLength: 20, description: 'Version number such as "1.4" or "2.0.1".' } },
      required: ['app_id', 'version'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const version = args.version.trim();
      if (!VERSION_PATTERN.test(version)) {
        throw ToolError.validation(`"${version.slice(0, 20)}" isn't a version number. Use numbers separated by dots, such as 1.4 or 2.0.1.`);
      }
      const before = await readRelease(ctx.config, appId, { signal });
      if (before.next) {
        throw new ToolError('STATE_CONFLICT', `Version ${before.next.version ?? '?'} is already being prepared. Submit or remove it before creating another.`);
      }
      await createVersion(ctx.config, appId, version, { signal });
      return { status: releaseStatus(await readRelease(ctx.config, appId, { signal })) };
    },
  });

  registry.define({
    name: 'submit_for_review',
    title: 'Submit for review',
    description: 'Attaches the chosen build to the next version and submits it to Apple for review. Only the user can run it, from the Orvane app.',
    annotations: WRITES_CONNECT,
    inputSchema: { properties: { app_id: appIdSchema, version_id: ascIdSchema, build_id: ascIdSchema }, required: ['app_id', 'version_id', 'build_id'] },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const state = await readRelease(ctx.config, appId, { signal });
      const status = releaseStatus(state);
      if (!state.next || state.next.id !== args.version_id) {
        throw new ToolError('STATE_CONFLICT', 'That version is no longer the one being prepared. Refresh the release status.');
      }
      if (status.step !== 'submit') {
        throw new ToolError('STATE_CONFLICT', `Version ${state.next.version ?? '?'} can't be submitted now: ${status.next_step}`);
      }
      const offered = [...status.builds, ...(status.next?.build ? [status.next.build] : [])];
      if (!offered.some((b) => b.id === args.build_id)) {
        throw ToolError.validation(`That build isn't one of version ${state.next.version ?? '?'}'s processed builds. Refresh the release status and choose again.`);
      }
      if (status.blockers.length > 0) {
        throw ToolError.validation(`Not ready for review: ${status.blockers.join('; ')}.`);
      }
      await submitVersion(ctx.config, appId, state.next.id, args.build_id, { signal });
      return { status: releaseStatus(await readRelease(ctx.config, appId, { signal })) };
    },
  });
}
