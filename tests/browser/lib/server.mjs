// A small static server for the page's folder on 127.0.0.1, as a static host
// serves it: the right content types, gzip for a client that asks for it
// (what compresses), and a count of the bytes each answer put on the wire.

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// Types a host compresses (pictures and sound are compressed already).
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.css',
  '.txt']);

// Serves `root` (a folder; `server.root = other` serves another from the next
// request on). Options: gzip (default true). `server.requests` lists
// { path, status, bytes } of every answer. `server.offline = true` drops
// every request's connection unanswered, as a network that is gone (status
// 0 in the list).
export async function serve(root, { gzip = true } = {}) {
  const cache = new Map();
  const state = { root: resolve(root), requests: [], offline: false };
  const server = createServer(async (req, res) => {
    const record = (status, bytes) => state.requests.push({ path: req.url, status, bytes });
    if (state.offline) {
      record(0, 0);
      req.socket.destroy();
      return;
    }
    try {
      const pathname = decodeURIComponent(new URL(req.url, 'http://host').pathname);
      let file = normalize(join(state.root, pathname));
      if (file !== state.root && !file.startsWith(state.root + sep)) {
        res.writeHead(403).end();
        record(403, 0);
        return;
      }
      const info = await stat(file).catch(() => null);
      if (info?.isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file).catch(() => null);
      if (body === null) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        record(404, 9);
        return;
      }
      const ext = extname(file);
      const headers = {
        'Content-Type': contentTypes[ext] ?? 'application/octet-stream',
        // As a static host: the browser asks again, the server answers in full.
        'Cache-Control': 'no-cache',
      };
      let out = body;
      if (gzip && compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '')) {
        const key = `${file}:${body.length}:${info?.mtimeMs}`;
        if (!cache.has(key)) cache.set(key, gzipSync(body, { level: 6 }));
        out = cache.get(key);
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
      }
      headers['Content-Length'] = out.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : out);
      record(200, out.length);
    } catch (e) {
      res.writeHead(500).end(String(e));
      record(500, 0);
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    get root() { return state.root; },
    set root(dir) { state.root = resolve(dir); },
    get offline() { return state.offline; },
    set offline(value) { state.offline = value; },
    get requests() { return state.requests; },
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}
