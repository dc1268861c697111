// The client set-up script answers one JSON request on stdin. It isn't built yet.
export function main() {
  process.stdout.write(`${JSON.stringify({ error: 'Client set-up is not available yet in this engine.' })}\n`);
  process.exitCode = 2;
}
