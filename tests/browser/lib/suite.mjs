// What every browser test shares: the page's folder (NEKONAZO_PAGE_DIR, or
// build-web/page of this checkout), served from 127.0.0.1, and Chromium with
// a profile of its own that goes when the test ends.

import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, newProfile, phonePage, removeProfile } from './browser.mjs';
import { Game } from './game.mjs';
import { serve } from './server.mjs';

export const top = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const pageDir = resolve(process.env.NEKONAZO_PAGE_DIR ?? join(top, 'build-web/page'));
export const roadFile = join(top, 'tests/road/whole_road.txt');

export function requirePage() {
  if (!existsSync(join(pageDir, 'index.html')) || !existsSync(join(pageDir, 'index.wasm'))) {
    throw new Error(`no page in ${pageDir}: build the web preset first (cmake --build --preset web)`);
  }
}

// Console lines that are not the game's: a browser asks for an icon the page
// may not have.
export function gameErrors(page) {
  return page.errors.filter((e) => !/favicon\.ico/.test(e));
}

// A server, a browser on a fresh profile and a phone page; `close` ends them.
export async function setUp({ dir = pageDir, gzip = true } = {}) {
  requirePage();
  const server = await serve(dir, { gzip });
  const profile = newProfile();
  let browser = await launch(profile);
  let page = await phonePage(browser);
  const env = {
    server,
    profile,
    get browser() { return browser; },
    get page() { return page; },
    url: server.url + 'index.html',
    async open(url = env.url) { return Game.open(page, url); },
    // A new page in the same browser (the old one closed first, as a player
    // closes the tab).
    async reopenPage() {
      await page.close({ runBeforeUnload: true });
      page = await phonePage(browser);
      return page;
    },
    // The browser ended and started again on the same profile.
    async restartBrowser() {
      await browser.close();
      browser = await launch(profile);
      page = await phonePage(browser);
      return page;
    },
    async close() {
      await browser?.close().catch(() => {});
      await server.close();
      removeProfile(profile);
    },
  };
  return env;
}
