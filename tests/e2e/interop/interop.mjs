// Runs the official classic SignalR JavaScript client in headless Chromium
// against hub_interop_server and checks what it saw. Usage:
//   node interop.mjs SERVER_BINARY
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

const here = dirname(fileURLToPath(import.meta.url));
const modules = join(here, 'node_modules');
for (const need of ['playwright-core', 'signalr', 'jquery']) {
  if (!existsSync(join(modules, need))) {
    console.error(`interop: ${need} is not installed; run scripts/setup`);
    process.exit(1);
  }
}
const chromiumPath = process.env.PELLINO_CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromiumPath)) {
  console.error(`interop: no browser at ${chromiumPath}; run scripts/setup`);
  process.exit(1);
}
const { chromium } = await import(join(modules, 'playwright-core', 'index.mjs'));

const server = spawn(process.argv[2], [join(here, 'page'), modules], { stdio: ['pipe', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  const lines = createInterface({ input: server.stdout });
  lines.on('line', line => {
    const m = /^listening on (\S+)/.exec(line);
    if (m) resolve(m[1]);
  });
  server.on('exit', code => reject(new Error(`server exited with ${code}`)));
  setTimeout(() => reject(new Error('server did not start')), 10000);
});

let browser;
let failed = false;
try {
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-features=LocalNetworkAccessChecks'],
  });
  const page = await browser.newPage();
  page.on('console', msg => console.error('page:', msg.text()));
  await page.goto(base + '/index.html');
  await page.waitForFunction(() => window.result !== undefined, null, { timeout: 30000 });
  const r = await page.evaluate(() => window.result);
  console.error('interop:', JSON.stringify(r));
  assert.equal(r.error, undefined);
  assert.equal(r.transport, 'webSockets');
  assert.equal(r.echo, 'hi +/=|,');
  assert.deepEqual(r.echoAfter, { n: 2 });
  assert.deepEqual(r.calls, [['x', 'from server'], ['y', 'from server']]);
  assert.ok(r.log.indexOf('reconnecting') >= 0 && r.log.indexOf('reconnecting') < r.log.indexOf('reconnected'));
  assert.match(r.id, /^[0-9a-f-]{36}$/);
  console.log('interop: 1 passed, 0 failed');
} catch (e) {
  failed = true;
  console.error('interop: failed:', e && e.message || e);
} finally {
  if (browser) await browser.close();
  server.stdin.end();
  server.kill();
}
process.exit(failed ? 1 : 0);
