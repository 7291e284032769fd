// The page as an installed web app: after its first visit it starts with
// the network gone, its files served by its service worker; a second version
// put on the server replaces the first (not while the player is playing: at
// a load before they act), and the first version's cache goes.

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Game } from './lib/game.mjs';
import { parseScript, playRoad } from './lib/road.mjs';
import { gameErrors, pageDir, setUp } from './lib/suite.mjs';

const versionOf = (sw) => sw.match(/const VERSION = '([^']+)';/)?.[1];

function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

async function controlled(page, timeoutMs = 60_000) {
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: timeoutMs, polling: 50 });
}

describe('the installed web app', { timeout: 400_000 }, () => {
  let env;
  let copy;
  let first;
  let second;
  before(async () => {
    // The same page as a second version: its worker's version changed (as
    // the build's hash of the files changes) and its page marked.
    copy = mkdtempSync(join(tmpdir(), 'nekonazo-second-'));
    cpSync(pageDir, copy, { recursive: true });
    const sw = readFileSync(join(copy, 'sw.js'), 'utf8');
    first = versionOf(sw);
    assert.ok(first, 'sw.js has no version');
    second = `${first}b`;
    writeFileSync(join(copy, 'sw.js'), sw.replace(`const VERSION = '${first}';`, `const VERSION = '${second}';`));
    const html = readFileSync(join(copy, 'index.html'), 'utf8');
    writeFileSync(join(copy, 'index.html'), html.replace('<head>', '<head>\n<meta name="nekonazo-test" content="second">'));
    env = await setUp();
  });
  after(async () => {
    await env?.close();
    rmSync(copy, { recursive: true, force: true });
  });

  it('starts without the network after its first visit', async () => {
    let game = await env.open();
    await game.untilScene('TitleScene', 1200);
    // The worker takes the page once the rest of the game has come.
    await controlled(env.page);
    assert.deepEqual(await cacheNames(env.page), [`nekonazo-${first}`]);
    game.detach();

    env.server.offline = true;
    await env.page.setOfflineMode(true);
    const asked = env.server.requests.length;
    await env.page.reload({ waitUntil: 'load' });
    game = new Game(env.page);
    await game.ready();
    await game.untilScene('TitleScene', 1200);
    // Past the title: the other pictures and the music come from the cache too.
    await playRoad(game, parseScript('wait 2\ntap ButtonStart\nuntil-scene MangaScene\nwait 0.5\ntap ButtonNext\nwait 0.6\n'), {
      before: async (c) => { if (c.name === 'tap') await game.closeFullScreenAd(); },
    });
    const missed = env.server.requests.slice(asked).filter((r) => r.status === 0 && !/favicon/.test(r.path));
    // Only the worker's own update look may go out (the browser asks for
    // sw.js again at a navigation); no file of the game.
    assert.deepEqual(missed.map((r) => r.path).filter((p) => !/sw\.js$/.test(p)), []);
    game.detach();
    await env.page.setOfflineMode(false);
    env.server.offline = false;
  });

  it('takes a second version at a load before the player acts, and drops the first one\'s cache', async () => {
    const marked = () => env.page.evaluate(() => !!document.querySelector('meta[name="nekonazo-test"]'));
    // The player is on the title of the first version, and has tapped.
    await env.page.goto(env.url, { waitUntil: 'load' });
    let game = new Game(env.page);
    await game.ready();
    await game.untilScene('TitleScene', 1200);
    await controlled(env.page);
    await game.wait(0.5);
    await game.closeFullScreenAd() || (await game.tap('ButtonPrivacy'));
    await game.tabsDone;
    assert.equal(await marked(), false);

    // The second version goes up while they play: it waits.
    env.server.root = copy;
    const before = env.page.lines.length;
    await env.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await env.page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !!r.waiting),
      { timeout: 60_000, polling: 100 });
    await game.frames(60);
    assert.equal(await marked(), false, 'the page changed under the player');
    assert.equal(env.page.lines.slice(before).some((l) => /scene TitleScene/.test(l)), false,
      'the page loaded again while the player was on it');
    assert.ok((await cacheNames(env.page)).includes(`nekonazo-${first}`));

    // The next load, before any tap, is the second version's.
    game.detach();
    await env.page.reload({ waitUntil: 'load' });
    await env.page.waitForFunction(() => !!document.querySelector('meta[name="nekonazo-test"]'),
      { timeout: 60_000, polling: 100 });
    game = new Game(env.page);
    await game.ready();
    await game.untilScene('TitleScene', 1200);
    await env.page.waitForFunction((v) => caches.keys().then((k) => k.length === 1 && k[0] === `nekonazo-${v}`),
      { timeout: 30_000, polling: 100 }, second);
    assert.deepEqual(await cacheNames(env.page), [`nekonazo-${second}`]);
    // The worker in charge says it is the second version.
    const version = await env.page.evaluate(() => new Promise((ok) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => ok(e.data);
      navigator.serviceWorker.controller.postMessage('version', [channel.port2]);
    }));
    assert.equal(version, second);
    game.detach();
    assert.deepEqual(gameErrors(env.page).filter((e) => !/ERR_INTERNET_DISCONNECTED|net::|Failed to load/.test(e)), []);
  });
});
