#!/usr/bin/env -S node --experimental-websocket
// Loads the browser page of a web build (build-web/page) in headless
// Chromium, served from 127.0.0.1, and tells what its console said, whether it
// reached the title, and how long that took, what the page's test hooks
// answer there, and whether the rest of the game arrived after it; writes a
// screenshot.
//
//   tools/page-check.mjs [PAGE_DIR] [SCREENSHOT.png] [WxH]
//
// Exit status 0 when the title's first frame was drawn, the rest of the game
// arrived and the console showed no error, 1 otherwise.

import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, resolve } from 'node:path';

const pageDir = resolve(process.argv[2] ?? 'build-web/page');
const shotFile = process.argv[3] ?? 'page.png';
const windowSize = (process.argv[4] ?? '540x960').replace('x', ',');
const timeoutMs = 60000;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

const server = createServer((req, res) => {
  const path = join(pageDir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!path.startsWith(pageDir) || !existsSync(path) || path === pageDir) {
    res.writeHead(404).end();
    return;
  }
  const file = path.endsWith('/') ? join(path, 'index.html') : path;
  res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const profile = mkdtempSync(join(tmpdir(), 'page-check-'));
const browser = spawn('chromium', ['--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader', `--window-size=${windowSize}`, '--remote-debugging-port=0',
  `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
const wsUrl = await new Promise((ok, fail) => {
  let text = '';
  browser.stderr.on('data', (d) => {
    text += d;
    const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
    if (m) ok(m[1]);
  });
  browser.on('exit', () => fail(new Error('chromium ended: ' + text)));
});

const ws = new WebSocket(wsUrl);
await new Promise((ok) => ws.addEventListener('open', ok));
let nextId = 1;
const waiting = new Map();
const listeners = [];
ws.addEventListener('message', (m) => {
  const msg = JSON.parse(m.data);
  if (msg.id && waiting.has(msg.id)) {
    waiting.get(msg.id)(msg);
    waiting.delete(msg.id);
  } else if (msg.method) {
    for (const l of listeners) l(msg);
  }
});
const send = (method, params = {}, sessionId) => new Promise((ok) => {
  const id = nextId++;
  waiting.set(id, ok);
  ws.send(JSON.stringify({ id, method, params, sessionId }));
});

const { result: { targetId } } = await send('Target.createTarget', { url: 'about:blank' });
const { result: { sessionId } } = await send('Target.attachToTarget', { targetId, flatten: true });
const lines = [];
let errors = 0;
let titleMs = null;
let restMs = null;
listeners.push((msg) => {
  if (msg.sessionId !== sessionId) return;
  if (msg.method === 'Runtime.consoleAPICalled') {
    const text = msg.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
    lines.push(`${msg.params.type}: ${text}`);
    if (msg.params.type === 'error') ++errors;
    const m = text.match(/first title frame at (\d+) ms/);
    if (m) titleMs = Number(m[1]);
    const r = text.match(/the rest of the game at (\d+) ms/);
    if (r) restMs = Number(r[1]);
  } else if (msg.method === 'Runtime.exceptionThrown') {
    lines.push('exception: ' + (msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
    ++errors;
  } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error') {
    lines.push('log: ' + msg.params.entry.text + (msg.params.entry.url ? ' (' + msg.params.entry.url + ')' : ''));
    ++errors;
  }
});
await send('Runtime.enable', {}, sessionId);
await send('Log.enable', {}, sessionId);
await send('Page.enable', {}, sessionId);
await send('Page.navigate', { url }, sessionId);
const start = Date.now();
while (titleMs === null && Date.now() - start < timeoutMs) await new Promise((ok) => setTimeout(ok, 100));
// The rest of the assets follows the title.
while (titleMs !== null && restMs === null && Date.now() - start < timeoutMs) {
  await new Promise((ok) => setTimeout(ok, 100));
}
// A few frames more, then the picture.
await new Promise((ok) => setTimeout(ok, 500));
const shot = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
// What the page's database holds of the data folder (IDBFS keeps a file as
// its path in the store FILE_DATA of the database named after the folder).
const stored = await send('Runtime.evaluate', { awaitPromise: true, returnByValue: true, expression: `
  new Promise((ok) => {
    const open = indexedDB.open('/data');
    open.onerror = () => ok('no database');
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { ok('no store'); return; }
      const all = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      all.onsuccess = () => ok(all.result.join(' '));
      all.onerror = () => ok('unreadable');
    };
  })` }, sessionId);
lines.push('stored: ' + (stored.result?.result?.value ?? 'nothing'));
// What the page's test hooks answer at the title (README: the web build).
const hooks = await send('Runtime.evaluate', { returnByValue: true, expression: `
  (() => {
    if (typeof Module === 'undefined' || !Module.ccall) return 'no hooks';
    const call = (name, ret, ...args) => Module.ccall(name, ret, args.map(() => 'string'), args);
    return ['scene ' + call('nekonazo_scene', 'string'), 'idle ' + call('nekonazo_idle', 'number'),
            'ButtonStart at ' + (call('nekonazo_find', 'string', 'ButtonStart') || 'nowhere'),
            'stats ' + call('nekonazo_stats', 'string')].join('; ');
  })()` }, sessionId);
lines.push('hooks: ' + (hooks.result?.result?.value ?? hooks.result?.exceptionDetails?.text ?? 'no answer'));
if (shot.result) writeFileSync(shotFile, Buffer.from(shot.result.data, 'base64'));

for (const l of lines) console.log(l);
console.log(titleMs === null ? 'the title was not reached' : `first title frame ${titleMs} ms after the page began`);
console.log(restMs === null ? 'the rest of the game did not arrive' : `the rest of the game ${restMs} ms after the page began`);
console.log(`console errors: ${errors}; screenshot: ${shotFile}`);
ws.close();
const ended = new Promise((ok) => browser.on('exit', ok));
// Chromium and the processes it started.
process.kill(-browser.pid, 'SIGTERM');
await ended;
await new Promise((ok) => setTimeout(ok, 300));
server.close();
rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
process.exit(titleMs !== null && restMs !== null && errors === 0 ? 0 : 1);
