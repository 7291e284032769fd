#!/usr/bin/env node
// The page in Debian's headless Chromium on an emulated phone (390 x 844 at
// 3 device pixels, touch; WebGL on SwiftShader), served gzipped from
// 127.0.0.1 as a static host serves it: what it costs to load and to run.
//
//   bench/browser_bench.mjs [--case NAME]... [--runs N] [--page DIR]
//
// Cases (all by default):
//   first-load   bytes on the wire (gzip, headers included) from the
//                navigation to the title's first frame, cold cache
//   start        navigation start to the title's first frame, median of N
//                cold loads, the CPU unthrottled and throttled 4x
//   title-frame  main-thread time of the steady title's frames at 4x
//   road         the whole road by touch: long tasks after the first frame,
//                and the WebAssembly heap and the textures at their peak
//
// Each prints its figures, what they count, the limit and PASS or FAIL;
// the program ends with 1 when a limit failed. It needs the web build and
// tests/browser's node packages (tools/run test installs them).

import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, newProfile, phone, removeProfile } from '../tests/browser/lib/browser.mjs';
import { Game } from '../tests/browser/lib/game.mjs';
import { parseScript, playRoad } from '../tests/browser/lib/road.mjs';
import { serve } from '../tests/browser/lib/server.mjs';

const top = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const cases = args.flatMap((a, i) => (a === '--case' ? [args[i + 1]] : []));
const runs = Number(option('--runs', '5'));
const pageDir = resolve(option('--page', join(top, 'build-web/page')));
const known = ['first-load', 'start', 'title-frame', 'road'];
for (const c of cases) if (!known.includes(c)) throw new Error(`no case "${c}" (${known.join(', ')})`);
const wanted = (c) => cases.length === 0 || cases.includes(c);

const MB = 1000 * 1000;
let failed = false;
// `figure` against `limit`, both in `unit`.
function verdict(what, figure, limit, unit, counts) {
  const ok = figure <= limit;
  if (!ok) failed = true;
  console.log(`${what}: ${counts}; limit ${limit}${unit}: ${ok ? 'PASS' : 'FAIL'}`);
}

const firstFrame = /^nekonazo: first title frame at (\d+) ms$/;

// A page of a fresh browser context (nothing cached, no service worker, an
// empty store) with the phone's screen; `before(page, cdp)` runs before the
// page loads.
async function coldPage(browser, before) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  const cdp = await page.createCDPSession();
  if (before) await before(page, cdp);
  return { context, page, cdp };
}

async function untilLine(page, pattern, timeoutMs = 120_000) {
  const start = Date.now();
  for (;;) {
    const line = page.lines.find((l) => pattern.test(l));
    if (line) return line.match(pattern);
    if (Date.now() - start > timeoutMs) throw new Error(`no line ${pattern} within ${timeoutMs} ms`);
    await new Promise((ok) => setTimeout(ok, 10));
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

async function firstLoad(browser, url) {
  const received = new Map();
  const { context, page, cdp } = await coldPage(browser, async (_, s) => {
    await s.send('Network.enable');
    s.on('Network.responseReceived', (e) => {
      const r = received.get(e.requestId) ?? { bytes: 0 };
      r.url = e.response.url;
      received.set(e.requestId, r);
    });
    // Bytes as they come (data and, at the end, the exact total with headers).
    s.on('Network.dataReceived', (e) => {
      const r = received.get(e.requestId) ?? { bytes: 0 };
      r.bytes += e.encodedDataLength;
      received.set(e.requestId, r);
    });
    s.on('Network.loadingFinished', (e) => {
      const r = received.get(e.requestId) ?? { bytes: 0 };
      r.bytes = e.encodedDataLength;
      r.done = true;
      received.set(e.requestId, r);
    });
  });
  await page.goto(url);
  await untilLine(page, firstFrame);
  const atTitle = [...received.values()].map((r) => ({ ...r }));
  // What comes after the title (the other pictures and the music), for the
  // record: until the network has been quiet for 2 s.
  let last = -1;
  for (let quiet = 0; quiet < 20;) {
    const total = [...received.values()].reduce((s, r) => s + r.bytes, 0);
    quiet = total === last ? quiet + 1 : 0;
    last = total;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  const after = [...received.values()];
  await cdp.detach();
  await context.close();
  const sum = (list) => list.reduce((s, r) => s + r.bytes, 0);
  const name = (u) => (u ? new URL(u).pathname.split('/').pop() || 'index.html' : '?');
  console.log('first-load: per file by the first title frame (bytes on the wire, gzip, with headers):');
  for (const r of atTitle) console.log(`  ${name(r.url)}: ${r.bytes}${r.done ? '' : ' (still arriving)'}`);
  console.log(`first-load: after the title, until the network was quiet: ${sum(after) - sum(atTitle)} bytes more ` +
    `(${after.filter((r) => !atTitle.some((a) => a.url === r.url && a.done)).map((r) => name(r.url)).join(', ')})`);
  verdict('first-load', sum(atTitle) / MB, 5, ' MB',
    `${sum(atTitle)} bytes = ${(sum(atTitle) / MB).toFixed(2)} MB received from the navigation to the title's ` +
    `first frame (all requests, headers included, cold cache, served gzipped)`);
}

async function start(browser, url) {
  for (const rate of [1, 4]) {
    const times = [];
    for (let i = 0; i < runs; ++i) {
      const { context, page, cdp } = await coldPage(browser, (_, s) => s.send('Emulation.setCPUThrottlingRate', { rate }));
      await page.goto(url);
      times.push(Number((await untilLine(page, firstFrame))[1]));
      await cdp.detach();
      await context.close();
    }
    verdict(`start at ${rate}x`, median(times) / 1000, rate === 1 ? 0.5 : 1.5, ' s',
      `median ${median(times)} ms from the navigation's start to the title's first frame drawn ` +
      `(the page's own line, performance.now()), ${runs} cold loads: ${times.join(' ')} ms`);
  }
}

// Wraps the page's requestAnimationFrame: the time each callback takes (the
// game's frame: its engine step and its WebGL calls, on the main thread).
function timeFrames() {
  window.nekonazoFrameTimes = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const begin = performance.now();
    try {
      callback(t);
    } finally {
      window.nekonazoFrameTimes.push(performance.now() - begin);
    }
  });
}

async function titleFrame(browser, url) {
  const { context, page, cdp } = await coldPage(browser, (p) => p.evaluateOnNewDocument(timeFrames));
  const game = await Game.open(page, url);
  await game.untilScene('TitleScene', 1200);
  // The steady title: its full-screen spot closed, its logo come in.
  for (let i = 0; i < 40 && !(await game.closeFullScreenAd()); ++i) await game.frames(6);
  await game.wait(2);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await game.wait(1);
  const from = await page.evaluate(() => window.nekonazoFrameTimes.length);
  const frame0 = await game.frame();
  await game.frames(300);
  const times = await page.evaluate((n) => window.nekonazoFrameTimes.slice(n), from);
  const frames = (await game.frame()) - frame0;
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  game.detach();
  await cdp.detach();
  await context.close();
  const total = times.reduce((s, t) => s + t, 0);
  // Callbacks that ran a game frame are the longer ones; the page skips a
  // callback that comes early for its 60 a second.
  const ran = [...times].sort((a, b) => b - a).slice(0, frames);
  verdict('title-frame at 4x', total / frames, 4, ' ms',
    `${(total / frames).toFixed(2)} ms of main-thread time a game frame (${total.toFixed(0)} ms in ${times.length} ` +
    `animation-frame callbacks over ${frames} game frames, CPU throttled 4x); of the ${frames} longest callbacks ` +
    `median ${median(ran).toFixed(2)} ms, 95th percentile ${percentile(ran, 0.95).toFixed(2)} ms, ` +
    `longest ${ran[0].toFixed(2)} ms`);
}

function watchLongTasks() {
  window.nekonazoLongTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.nekonazoLongTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: true });
}

async function road(browser, url) {
  const profile = newProfile();
  const own = await launch(profile);
  try {
    const page = await own.newPage();
    await page.emulate({ viewport: phone, userAgent: await own.userAgent() });
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    await page.evaluateOnNewDocument(watchLongTasks);
    const game = await Game.open(page, url);
    game.scrollView = 'ScrollView';
    game.dragAvoid = () => Array.from({ length: 50 }, (_, i) => `Stage${i + 1}`);
    let heapPeak = 0;
    let texturePeak = 0;
    let sumPeak = 0;
    // The WebAssembly memory as each new scene is first seen.
    const byScene = [];
    const sample = async () => {
      const s = await game.stats();
      const scene = await game.scene();
      if (scene !== '' && byScene.at(-1)?.scene !== scene) byScene.push({ scene, heap: s.heapBytes, inUse: s.heapInUse });
      heapPeak = Math.max(heapPeak, s.heapBytes);
      texturePeak = Math.max(texturePeak, s.textureBytesPeak ?? 0);
      sumPeak = Math.max(sumPeak, s.heapBytes + (s.textureBytes ?? 0));
    };
    await playRoad(game, parseScript(readFileSync(join(top, 'tests/road/whole_road.txt'), 'utf8')), {
      before: async (c) => {
        await sample();
        if (c.name === 'tap') await game.closeFullScreenAd();
      },
    });
    await sample();
    await game.tabsDone;
    const first = Number((await untilLine(page, firstFrame))[1]);
    // The scene the page had at a time, and how long it had had it.
    const scenes = page.lines.map((l) => l.match(/^nekonazo: scene (\S+) at (\d+) ms$/)).filter(Boolean)
      .map((m) => ({ scene: m[1], at: Number(m[2]) }));
    const sceneAt = (t) => {
      const s = scenes.filter((x) => x.at <= t).at(-1);
      return s ? `${s.scene} + ${(t - s.at).toFixed(0)} ms` : 'before the first scene';
    };
    const tasks = await page.evaluate(() => window.nekonazoLongTasks);
    const after = tasks.filter((t) => t.start >= first);
    const longest = after.reduce((m, t) => Math.max(m, t.duration), 0);
    console.log(`road: long tasks before the first title frame (the start): ${tasks.length - after.length}` +
      `${tasks.length > after.length ? `, longest ${tasks.filter((t) => t.start < first).reduce((m, t) => Math.max(m, t.duration), 0).toFixed(0)} ms` : ''}`);
    verdict('road long tasks', after.length, 0, ' tasks',
      `${after.length} tasks over 50 ms on the page's main thread (PerformanceObserver 'longtask') from the first ` +
      `title frame to the end of the whole road by touch${after.length ? `, longest ${longest.toFixed(0)} ms, at ` +
        after.map((t) => `${(t.start / 1000).toFixed(1)} s (${t.duration.toFixed(0)} ms, ${sceneAt(t.start)})`).join(', ') : ''}`);
    const loads = byScene.length - 1;
    console.log(`road: WebAssembly memory ${(byScene[0].heap / MB).toFixed(1)} MB at the first scene seen ` +
      `(${byScene[0].scene}), ${(byScene.at(-1).heap / MB).toFixed(1)} MB at the last after ${loads} scene changes ` +
      `(${((byScene.at(-1).heap - byScene[0].heap) / MB / Math.max(1, loads)).toFixed(2)} MB a change); ` +
      `at every tenth: ${byScene.filter((_, i) => i % 10 === 0).map((b) => (b.heap / MB).toFixed(0)).join(' ')} MB; ` +
      `allocated in it at every tenth: ${byScene.filter((_, i) => i % 10 === 0).map((b) => (b.inUse / MB).toFixed(0)).join(' ')} MB`);
    verdict('road memory', Math.max(sumPeak, heapPeak + texturePeak) / MB, 150, ' MB',
      `WebAssembly memory at most ${(heapPeak / MB).toFixed(1)} MB, the page's GL textures at most ` +
      `${(texturePeak / MB).toFixed(1)} MB (their peak as the page counts it); their sum at most ` +
      `${(Math.max(sumPeak, heapPeak + texturePeak) / MB).toFixed(1)} MB (MB = 10^6 bytes), over the whole road, ` +
      `sampled before each of its commands`);
    game.detach();
  } finally {
    await own.close();
    removeProfile(profile);
  }
}

const server = await serve(pageDir, { gzip: true });
const url = server.url + 'index.html';
const profile = newProfile();
const browser = await launch(profile);
try {
  if (wanted('first-load')) await firstLoad(browser, url);
  if (wanted('start')) await start(browser, url);
  if (wanted('title-frame')) await titleFrame(browser, url);
  if (wanted('road')) await road(browser, url);
} finally {
  await browser.close();
  await server.close();
  removeProfile(profile);
}
process.exit(failed ? 1 : 0);
