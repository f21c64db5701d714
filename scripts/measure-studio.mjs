// Prints what the studio costs in headless Chromium: what it loads, how long from the request to editing, a
// keystroke's checks, an edit to the preview standing on the edited page, a module's check, and saving the site.
// Needs the site (scripts/build-web.sh).
//
//   node scripts/measure-studio.mjs
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');
const server = await serve(join(root, 'build-web/site'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  let bytes = 0;
  page.on('response', async response => { bytes += (await response.body().catch(() => Buffer.alloc(0))).length; });
  const requested = Date.now();
  await page.goto(`${server.url}studio.html`);
  await page.waitForSelector('body[data-ready]');
  console.log(`ready to edit: ${Date.now() - requested} ms after the request, ${(bytes / 1e6).toFixed(2)} MB loaded`);

  await page.click('#page-text');
  const keystrokes = [];
  for (let k = 0; k < 20; ++k) {
    keystrokes.push(await page.evaluate(() => {
      const area = document.getElementById('page-text'), started = performance.now();
      area.setRangeText('x', 0, 0, 'end');
      area.dispatchEvent(new Event('input'));
      return performance.now() - started;
    }));
  }
  console.log(`a keystroke checked and its problems shown: median ${median(keystrokes).toFixed(1)} ms of 20`);

  // The first preview packs every picture and fetches the player; the second is what an edit costs.
  for (const run of ['first', 'next']) {
    await page.click('#tab-text');
    await page.click('#page-buttons button:nth-child(3)');
    await page.fill('#page-text', `Zmiana.\n${await page.inputValue('#page-text')}`);
    const edited = Date.now();
    await page.click('#tab-preview');
    await page.waitForFunction(run => document.body.dataset.previewRun === run &&
      document.getElementById('preview').contentWindow.lantern.frames > 0, String(run === 'first' ? 1 : 2));
    const started = Date.now();
    await page.waitForFunction(() => document.getElementById('preview').contentWindow.lantern.frames >= 100);
    console.log(`${run} preview: from the edit of page 3 to the show running ${started - edited} ms, ` +
      `to its key script's last key (page 3 turning in) ${Date.now() - edited} ms`);
  }

  // A module checked by lantern-own-module in the page: loaded, its first 10 seconds heard, its loop found.
  await page.click('#tab-music');
  const module = await (await fetch(`${server.url}studio/composed.xm`)).arrayBuffer();
  const checking = Date.now();
  await page.setInputFiles('#music-file', { name: 'nasza.xm', mimeType: 'audio/xm', buffer: Buffer.from(module) });
  await page.waitForFunction(() => document.getElementById('music-summary').textContent.includes('nasza.xm'));
  console.log(`a module checked (the composed music, ${(module.byteLength / 1e3).toFixed(0)} kB): ` +
    `${Date.now() - checking} ms`);

  await page.click('#tab-export');
  const saving = Date.now();
  await Promise.all([page.waitForEvent('download'), page.click('#export-site')]);
  console.log(`the web site saved as a zip: ${Date.now() - saving} ms`);
} finally {
  await browser.close();
  await server.close();
}
