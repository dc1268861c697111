// Running the stand-in services as processes of their own, for tests written in other languages.

// A control request's JSON answer.
export function reply(res, status, body) {
  res.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(body));
}

// A control request's JSON body ({} when empty).
export function readBody(req) {
  return new Promise((resolve, reject) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => {
      try {
        resolve(text === '' ? {} : JSON.parse(text));
      } catch (err) {
        reject(err);
      }
    });
    req.on('error', reject);
  });
}

// Runs a stand-in service as a process for the app's tests: control requests (/_control/…) go
// to `control`, everything else to the service's own handler; the process prints "ready URL"
// once listening and ends when its input closes or it is asked to stop.
export function runAsProcess(fake, control) {
  const [apiHandler] = fake.server.listeners('request');
  fake.server.removeAllListeners('request');
  fake.server.on('request', (req, res) => {
    const path = req.url.split('?')[0];
    if (path.startsWith('/_control/')) control(req, res, path);
    else apiHandler(req, res);
  });

  function stop() {
    fake.close();
    process.exit(0);
  }
  process.stdin.on('end', stop);
  process.stdin.on('close', stop);
  process.stdin.on('error', stop);
  process.stdin.resume();
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);

  process.stdout.write(`ready ${fake.url}\n`);
}
