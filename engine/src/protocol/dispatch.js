// The one road every tools/call takes: approval gate, lookup, argument check,
// the handler, then the envelope. Handlers never see a call the gate refused.
import { randomUUID } from 'node:crypto';
import { ToolError, toToolError } from '../errors.js';
import { enforceApproval, tokensMatch } from './gate.js';
import { blankTextFault } from './schema.js';
import { successResult, errorResult } from './envelope.js';

// MCP wants every progress value above the one before: a report that would
// repeat or go back is not sent.
function progressReporter(token, sendNotification) {
  if ((typeof token !== 'string' && typeof token !== 'number') || !sendNotification) return () => {};
  let last = -Infinity;
  return (progress, total, message = '') => {
    const value = Math.trunc(progress);
    if (!(value > last)) return;
    last = value;
    sendNotification({
      method: 'notifications/progress',
      params: { progressToken: token, progress: value, total: Math.trunc(total), message },
    }).catch(() => {});
  };
}

// The client's reason, e.g. "cancelled by user" or "request timed out; ...".
function cancelReason(signal) {
  return typeof signal.reason === 'string' && signal.reason !== '' ? `: ${signal.reason.slice(0, 200)}` : '';
}

export async function dispatchToolCall(registry, ctx, { name, args, meta, signal, sendNotification }) {
  const operationId = `op_${randomUUID()}`;
  const callSignal = signal ?? new AbortController().signal;
  try {
    enforceApproval(name, meta, ctx.config.approvalCapability);
    const tool = registry.get(name);
    if (!tool) {
      throw new ToolError('UNKNOWN_TOOL', `This engine has no tool named "${String(name).slice(0, 80)}". Update Orvane and try again.`);
    }
    const { value: input, fault } = tool.checkArguments(args ?? {});
    if (fault) throw ToolError.validation(fault);
    const blank = blankTextFault(tool.nonBlank, input);
    if (blank) throw ToolError.validation(blank);
    const value = await tool.handler(input, {
      ctx,
      signal: callSignal,
      progress: progressReporter(meta?.progressToken, sendNotification),
      operationId,
      // The call comes from the user in the app, not from an AI client.
      approved: tokensMatch(ctx.config.approvalCapability, meta?.approvalCapability),
    });
    return successResult(value ?? {}, ctx.config.maxResponseChars);
  } catch (err) {
    // The client gave up on this call (no reply goes out); whatever the handler
    // threw on its way out is the cancellation, not a fault.
    if (callSignal.aborted) return errorResult(ToolError.cancelled('The call'), operationId);
    const failure = toToolError(err);
    if (failure.code === 'ACTION_FAILED') ctx.log(`${name} failed (${operationId}): ${err?.stack ?? err}`);
    return errorResult(failure, operationId);
  } finally {
    if (callSignal.aborted) ctx.log(`${name} cancelled by the client (${operationId})${cancelReason(callSignal)}`);
    ctx.afterCall();
  }
}
