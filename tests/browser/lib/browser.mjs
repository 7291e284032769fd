// Debian's Chromium, headless, driven by puppeteer-core: WebGL on SwiftShader,
// a phone's screen (390 x 844 CSS pixels at 3 device pixels each, touch).

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// A fresh profile folder; `removeProfile` takes it away.
export function newProfile() {
  return mkdtempSync(join(tmpdir(), 'nekonazo-browser-'));
}

export function removeProfile(dir) {
  rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

export async function launch(profile) {
  return puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    defaultViewport: phone,
    // Some runs start slowly on a busy machine.
    protocolTimeout: 120_000,
    args: [
      '--no-sandbox',
      '--use-gl=angle',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--mute-audio',
      // Sound starts with the first gesture: in the tests the taps are it.
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// A page of the browser with the phone's screen and touch, collecting what
// its console says (`page.lines`, `page.errors`).
export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: phone,
    userAgent: (await browser.userAgent()).replace(/\(X11; Linux x86_64\)/, '(Linux; Android 14; Pixel 8)')
      .replace('HeadlessChrome', 'Chrome') + ' Mobile',
  });
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    const where = m.location()?.url;
    if (m.type() === 'error') page.errors.push(where ? `${m.text()} (${where})` : m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  return page;
}
