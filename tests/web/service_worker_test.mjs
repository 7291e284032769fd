// The page's service worker (app/web/sw.js, as the build writes it) in a
// worker's surroundings made up for node: what it keeps on install, which
// caches go when it takes over, what it answers from its cache and what it
// leaves to the network.
//
//   NEKONAZO_SERVICE_WORKER=build-web/page/sw.js node --test tests/web/service_worker_test.mjs

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const swFile = process.env.NEKONAZO_SERVICE_WORKER;
const source = readFileSync(swFile, 'utf8');
const version = source.match(/const VERSION = '([0-9a-f]{16})'/)?.[1];
const files = JSON.parse(source.match(/const FILES = (\[[^\]]*\])/)[1].replace(/'/g, '"'));
const scope = 'https://example.test/game/';

// Caches of URLs to responses, and the requests the worker made.
function world({ network = (url) => new Response('net ' + url) } = {}) {
  const stores = new Map();
  const asked = [];
  const listeners = {};
  const self = {
    location: { href: scope + 'sw.js' },
    skipped: false,
    claimed: false,
    addEventListener: (type, f) => { (listeners[type] ??= []).push(f); },
    skipWaiting() { this.skipped = true; return Promise.resolve(); },
    clients: { claim() { self.claimed = true; return Promise.resolve(); } },
  };
  const open = (name) => {
    if (!stores.has(name)) stores.set(name, new Map());
    const store = stores.get(name);
    return {
      addAll: async (requests) => {
        for (const r of requests) {
          asked.push({ url: r.url, cache: r.cache });
          store.set(r.url, network(r.url));
        }
      },
      match: async (key) => store.get(new URL(key, scope).href)?.clone(),
    };
  };
  const caches = {
    open: async (name) => open(name),
    keys: async () => [...stores.keys()],
    delete: async (name) => stores.delete(name),
  };
  const fetch = async (request) => {
    asked.push({ url: request.url, cache: 'default' });
    return network(request.url);
  };
  // A worker's relative addresses are of its own folder.
  class WorkerRequest extends Request {
    constructor(url, options) { super(new URL(url, self.location.href), options); }
  }
  vm.runInNewContext(source, { self, caches, fetch, Request: WorkerRequest, Response, URL, Promise });
  const fire = async (type, data = {}) => {
    let waited = null;
    let answered = null;
    const event = { ...data, waitUntil: (p) => { waited = p; }, respondWith: (p) => { answered = p; } };
    for (const f of listeners[type] ?? []) f(event);
    await waited;
    return answered;
  };
  return { self, stores, asked, open, fire };
}

test('the build wrote a version and the page\'s files', () => {
  assert.match(version ?? '', /^[0-9a-f]{16}$/);
  for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data', 'rest.data', 'rest.json']) {
    assert.ok(files.includes(f), f);
  }
  assert.ok(!files.includes('sw.js'), 'the worker is not its own file to keep');
});

test('install keeps every file of its version, each asked of the server again', async () => {
  const w = world();
  await w.fire('install');
  assert.deepEqual([...w.stores.keys()], ['nekonazo-' + version]);
  assert.deepEqual(w.asked.map((a) => a.url).sort(), files.map((f) => scope + f).sort());
  assert.ok(w.asked.every((a) => a.cache === 'no-cache'), 'past the browser\'s cache of the last version');
  assert.equal(w.self.skipped, false, 'a new version waits until the page lets it take over');
});

test('taking over deletes the other versions\' caches and nobody else\'s', async () => {
  const w = world();
  await w.open('nekonazo-0123456789abcdef');
  await w.open('nekonazo-' + version);
  await w.open('someone-else');
  await w.fire('activate');
  assert.deepEqual([...w.stores.keys()].sort(), ['nekonazo-' + version, 'someone-else']);
  assert.equal(w.self.claimed, true);
});

test('the page\'s files come from the cache; anything else is the network\'s', async () => {
  const w = world();
  await w.fire('install');
  w.asked.length = 0;
  const cases = [
    { what: 'a kept file', url: scope + 'index.wasm', body: 'net ' + scope + 'index.wasm' },
    { what: 'the folder is the page', url: scope, body: 'net ' + scope + 'index.html' },
    { what: 'a query does not matter', url: scope + 'index.html?verbose', body: 'net ' + scope + 'index.html' },
    { what: 'a file the page does not have', url: scope + 'other.txt', body: null },
    { what: 'another folder', url: 'https://example.test/other/index.js', body: null },
    { what: 'another site', url: 'https://elsewhere.test/game/index.js', body: null },
    { what: 'a post', url: scope + 'index.js', method: 'POST', body: null },
  ];
  for (const c of cases) {
    const answer = await w.fire('fetch', { request: new Request(c.url, { method: c.method ?? 'GET' }) });
    if (c.body === null) {
      assert.equal(answer, null, c.what + ': left to the browser');
    } else {
      assert.equal(await (await answer).text(), c.body, c.what);
    }
  }
  assert.deepEqual(w.asked, [], 'nothing kept was fetched again');
});

test('a kept file missing from the cache is fetched', async () => {
  const w = world();
  const answer = await w.fire('fetch', { request: new Request(scope + 'index.js') });
  assert.equal(await (await answer).text(), 'net ' + scope + 'index.js');
  assert.deepEqual(w.asked.map((a) => a.url), [scope + 'index.js']);
});

test('it takes over when the page says so, and tells its version', async () => {
  const w = world();
  let told = null;
  await w.fire('message', { data: 'version', ports: [{ postMessage: (v) => { told = v; } }] });
  assert.equal(told, version);
  assert.equal(w.self.skipped, false);
  await w.fire('message', { data: 'take-over', ports: [] });
  assert.equal(w.self.skipped, true);
});
