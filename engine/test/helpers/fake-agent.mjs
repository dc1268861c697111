#!/usr/bin/env node
// Stands in for the agent's "workflow-ai" command. Its folder (FAKE_AGENT_DIR)
// steers it: "answers" holds one JSON line per call (the last one repeats),
// each {"stdout": object, "exit": n}; every call appends what it was given to
// "calls.jsonl". With a "hold" file present it writes "started" and waits
// until "hold" is gone, so a test can act while the step is in flight.
import fs from 'node:fs';
import path from 'node:path';

const dir = process.env.FAKE_AGENT_DIR;
const input = fs.readFileSync(0, 'utf8');
const callsFile = path.join(dir, 'calls.jsonl');
const previous = fs.existsSync(callsFile) ? fs.readFileSync(callsFile, 'utf8').split('\n').filter(Boolean).length : 0;
fs.appendFileSync(callsFile, `${JSON.stringify({
  argv: process.argv.slice(2),
  input: JSON.parse(input),
  approval: process.env.ASO_APPROVAL_CAPABILITY ?? null,
  pid: process.pid,
})}\n`);
const answers = fs.readFileSync(path.join(dir, 'answers'), 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
const answer = answers[Math.min(previous, answers.length - 1)];

const hold = path.join(dir, 'hold');
if (fs.existsSync(hold)) {
  fs.writeFileSync(path.join(dir, 'started'), String(process.pid));
  await new Promise((resolve) => {
    const check = () => (fs.existsSync(hold) ? setTimeout(check, 10) : resolve());
    check();
  });
}
process.stdout.write(JSON.stringify(answer.stdout));
process.exitCode = answer.exit ?? 0;
