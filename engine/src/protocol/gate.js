// Tools that only the user may trigger: they run only in a process started by
// the app (which holds the token) for a call that carries the same token.
import { timingSafeEqual } from 'node:crypto';
import { ToolError } from '../errors.js';

export const APPROVAL_TOOLS = new Set([
  'apply_change',
  'recover_change',
  'discard_change',
  'undo_change',
  'refresh_change',
  'create_app_version',
  'submit_for_review',
  'enable_conversion_reports',
  'apply_change_batch',
  'retry_change',
  'retry_change_batch',
  'undo_change_batch',
  'discard_change_batch',
  'apply_price_change',
  'discard_price_change',
]);

// Absent, empty or blank tokens never match, not even each other.
export function tokensMatch(expected, presented) {
  if (typeof expected !== 'string' || typeof presented !== 'string') return false;
  if (expected.trim() === '' || presented.trim() === '') return false;
  const a = Buffer.from(expected, 'utf8');
  const b = Buffer.from(presented, 'utf8');
  return a.length === b.length && timingSafeEqual(a, b);
}

export function enforceApproval(toolName, meta, processToken) {
  if (!APPROVAL_TOOLS.has(toolName)) return;
  if (tokensMatch(processToken, meta?.approvalCapability)) return;
  throw new ToolError(
    'USER_APPROVAL_REQUIRED',
    `${toolName} requires approval: only you can run it, from the Orvane app (user_approval_required).`,
    { hint: 'Open Orvane and approve the change there.' },
  );
}
