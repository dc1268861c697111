// The MCP server over stdio. Standard output carries protocol lines only, so
// every diagnostic goes to standard error.
import fs from 'node:fs';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { ErrorCode, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { readConfig } from './config.js';
import { createContext } from './context.js';
import { buildRegistry } from './tools/index.js';
import { dispatchToolCall } from './protocol/dispatch.js';
import { LineTransport } from './protocol/stdio-transport.js';
import { WorkflowRunner } from './workflows/runner.js';
import { createDueRuns } from './workflows/schedule.js';

export const ENGINE_VERSION = '0.1.0';

// The answer the protocol library gives a method nobody serves, word for word.
function methodNotFound() {
  return Object.assign(new Error('Method not found'), { code: ErrorCode.MethodNotFound });
}

export function createServer({ config = readConfig(), ctx = createContext(config), families = [] } = {}) {
  const registry = buildRegistry(families);
  ctx.workflowRunner ??= new WorkflowRunner(ctx);
  let inflight = 0;
  let onIdle = null;
  const server = new Server({ name: 'orvane-engine', version: ENGINE_VERSION }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools: registry.list() }));
  // tools/call, the one request of every tool, is served without the protocol library's own
  // handler for it, which parses the request twice more and checks the answer our envelope
  // made against the result schema: the line transport has already checked each request in
  // full against the method's schema (and answers a bad one in a sentence), and the dispatch
  // reads what it takes defensively. Any other method the library does not serve is unknown.
  server.fallbackRequestHandler = async (request, extra) => {
    if (request.method !== 'tools/call') throw methodNotFound();
    inflight += 1;
    try {
      return await dispatchToolCall(registry, ctx, {
        name: request.params?.name,
        args: request.params?.arguments,
        meta: request.params?._meta,
        signal: extra.signal,
        sendNotification: extra.sendNotification,
      });
    } finally {
      inflight -= 1;
      if (inflight === 0 && onIdle) setImmediate(onIdle);
    }
  };
  // Calls already running still get their answers after the input closes.
  const whenIdle = (fn) => {
    if (inflight === 0) setImmediate(fn);
    else onIdle = fn;
  };
  return { server, ctx, registry, whenIdle };
}

function fatal(message) {
  process.stderr.write(`orvane-engine: ${message}\n`);
  process.exit(1);
}

export async function runServer() {
  // A stray console.log from any module must never corrupt the protocol stream.
  console.log = console.error;
  console.info = console.error;
  let config;
  try {
    config = readConfig();
  } catch (err) {
    fatal(err.message);
  }
  const { server, ctx, whenIdle } = createServer({ config });
  // Due tasks and runs left by a stopped process are taken up while the app is open.
  // A data folder nobody wrote to yet has no tasks: the check never creates it.
  const checkWorkflows = async () => {
    if (!fs.existsSync(config.databasePath)) return;
    try {
      await ctx.write((tables) => createDueRuns(tables, { now: ctx.now(), config }));
      await ctx.workflowRunner.kick();
    } catch (err) {
      ctx.log(`scheduled tasks check failed: ${err?.message ?? err}`);
    }
  };
  setInterval(checkWorkflows, config.workflowCheckMs).unref();
  setImmediate(checkWorkflows);
  const stop = (code) => {
    try {
      ctx.close();
    } finally {
      process.exit(code);
    }
  };
  process.on('uncaughtException', (err) => fatal(`unexpected failure: ${err?.stack ?? err}`));
  process.on('unhandledRejection', (err) => fatal(`unexpected failure: ${err?.stack ?? err}`));
  // A log-out, a service stop, Ctrl-C and a closed terminal all end the session the same way.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => stop(0));
  const transport = new LineTransport({ log: (message) => ctx.log(message) });
  // The app ends a session by closing our input: every request read by then is
  // answered, and the answers are out, before the process exits.
  transport.oninputend = () => whenIdle(() => {
    if (transport.queuedLines > 0) ctx.log(`input closed: waiting for ${transport.queuedLines} answers to be read`);
    transport.flushed().then(() => stop(0));
  });
  process.stdout.on('error', () => stop(0));
  await server.connect(transport);
}
