#!/usr/bin/env node
// The MCP SDK's own client against the same engine, for bench/engine_client.cpp to compare
// with: sequential round trips of one trivial tool call and batches of concurrent calls.
// Usage: node engine_client_sdk.mjs <node> <server script> <data dir> <fixtures> <rounds> <concurrent> <batches> [warm-up calls]
// Prints one JSON object: microseconds per round trip, the median milliseconds of a batch,
// calls lost, and this process's own CPU per call (process.cpuUsage: every thread of this
// client, not the engine it started) in the sequential loop and in the batches. Calls carry
// the same "_meta" as the C++ client's.
import { performance } from 'node:perf_hooks';
import { Client } from '../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/index.js';
import { StdioClientTransport } from '../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/stdio.js';

const [node, server, home, fixtures, roundsText, concurrentText, batchesText, warmUpText = '200'] = process.argv.slice(2);
const rounds = Number(roundsText);
const concurrent = Number(concurrentText);
const batches = Number(batchesText);
const TOOL = { name: 'get_data_capabilities', arguments: {}, _meta: { progressToken: 'C0FFEE00-0000-4000-8000-000000000000', approvalCapability: 'X'.repeat(72) } };

const transport = new StdioClientTransport({
  command: node,
  args: [server],
  env: { HOME: home, ASO_HOME: home, ASO_MAX_RESPONSE_CHARS: '2000000', PATH: '/usr/bin:/bin',
    ASO_CREDENTIAL_STORE: 'keychain', ASO_STORE_FIXTURES: fixtures },
  stderr: 'ignore',
});
const client = new Client({ name: 'Orvane', version: '0.1.0' });
await client.connect(transport);

const answered = (result) => Array.isArray(result?.content) && typeof result.content[0]?.text === 'string';
let lost = 0;
for (let i = 0; i < Number(warmUpText); i += 1) if (!answered(await client.callTool(TOOL))) lost += 1; // warm-up

const cpuMicros = (since) => { const used = process.cpuUsage(since); return used.user + used.system; };
let start = performance.now();
let cpuStart = process.cpuUsage();
for (let i = 0; i < rounds; i += 1) if (!answered(await client.callTool(TOOL))) lost += 1;
const roundTripMicros = ((performance.now() - start) * 1000) / rounds;
const roundTripCpuMicros = cpuMicros(cpuStart) / rounds;

const batchTimes = [];
cpuStart = process.cpuUsage();
for (let b = 0; b < batches; b += 1) {
  const begin = performance.now();
  const results = await Promise.allSettled(Array.from({ length: concurrent }, () => client.callTool(TOOL)));
  batchTimes.push(performance.now() - begin);
  lost += results.filter((r) => r.status !== 'fulfilled' || !answered(r.value)).length;
}
const batchCpuMicros = batches > 0 ? cpuMicros(cpuStart) / (batches * concurrent) : 0;
batchTimes.sort((a, b) => a - b);
const batchMillis = batchTimes[Math.floor(batchTimes.length / 2)]; // the median, steadier on a busy machine

await client.close();
process.stdout.write(`${JSON.stringify({ roundTripMicros, batchMillis, lost, roundTripCpuMicros, batchCpuMicros })}\n`);
