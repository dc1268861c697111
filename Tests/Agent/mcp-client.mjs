#!/usr/bin/env node
// An AI client of the MCP SDK starting `OrvaneAgent mcp [--app-id N]` as its server: the full
// handshake, tools/list, an ordinary tool call and an approval tool call. Prints one JSON object.
// Usage: node mcp-client.mjs <agent> [app id]
import { Client } from '../../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/index.js';
import { StdioClientTransport } from '../../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/stdio.js';

const [agent, appId] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: agent,
  args: appId ? ['mcp', '--app-id', appId] : ['mcp'],
  env: process.env,
  stderr: 'ignore',
});
const client = new Client({ name: 'agent-test-client', version: '1.0.0' });
await client.connect(transport);
const { tools } = await client.listTools();
const call = await client.callTool({ name: 'get_data_capabilities', arguments: {} });
const capabilities = JSON.parse(call.content[0].text);
// Well-formed arguments, so only the approval gate can refuse it.
const approval = await client.callTool({
  name: 'apply_change',
  arguments: { id: 'chg_1' },
  _meta: { approvalCapability: 'guessed-token' },
});
const refusal = (() => {
  try {
    return JSON.parse(approval.content[0].text)?.error?.code ?? null;
  } catch {
    return null;
  }
})();
const result = {
  server: client.getServerVersion()?.name,
  hasCapabilities: Boolean(client.getServerCapabilities()?.tools),
  tools: tools.length,
  callIsError: Boolean(call.isError),
  connections: Array.isArray(capabilities.connections) ? capabilities.connections.length : 0,
  approvalIsError: Boolean(approval.isError),
  approvalCode: refusal,
};
await client.close();
process.stdout.write(`${JSON.stringify(result)}\n`);
