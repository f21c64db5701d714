// Lighthouse's scores for the site, served as the README says a static host serves it (the tests' server: the
// precompressed copies and _headers' lines), with both of its presets, and axe-core's violations (Lighthouse's
// own copy) on the start screen, in the show and in the reading view, on a desktop and on a phone: see
// scripts/measure-web.sh.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { serve } from '../tests/web/server.mjs';

const [site] = process.argv.slice(2);
const lighthouse = fileURLToPath(new URL('lighthouse/node_modules/.bin/lighthouse', import.meta.url));
const Categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const axe = readFileSync(fileURLToPath(new URL('lighthouse/node_modules/axe-core/axe.min.js', import.meta.url)),
  'utf8');
const root = fileURLToPath(new URL('..', import.meta.url));
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

// axe-core's violations on a page, each as its rule and the number of elements.
async function violations(page) {
  await page.evaluate(axe);
  const found = await page.evaluate(async () => (await window.axe.run()).violations);
  return found.map(rule => `${rule.id} (${rule.nodes.length})`).join(', ') || 'none';
}

async function checkAccessibility(url) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    for (const [name, device] of [['desktop', { viewport: { width: 1300, height: 1000 } }],
      ['phone', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true }]]) {
      const page = await (await browser.newContext({ ...device, bypassCSP: true })).newPage();
      await page.goto(url);
      await page.waitForSelector('#prompt:not([hidden])');
      const start = await violations(page);
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.lantern.frames > 150);
      const show = await violations(page);
      await page.click('#read');
      console.log(`axe ${name.padEnd(7)} start screen: ${start}; in the show: ${show}; reading: ${
        await violations(page)}`);
    }
  } finally {
    await browser.close();
  }
}

const server = await serve(site);
const work = mkdtempSync(join(tmpdir(), 'lantern-lighthouse-'));
try {
  for (const preset of ['mobile', 'desktop']) {
    const report = join(work, `${preset}.json`);
    // Not a synchronous run: the server answers in this process.
    await promisify(execFile)(lighthouse, [server.url, ...(preset === 'desktop' ? ['--preset=desktop'] : []),
      `--only-categories=${Categories.join(',')}`, '--chrome-flags=--headless=new --no-sandbox',
      '--output=json', `--output-path=${report}`, '--quiet'],
    { env: { ...process.env, CHROME_PATH: '/usr/bin/chromium' } });
    const { categories, audits } = JSON.parse(readFileSync(report, 'utf8'));
    const scores = Categories.map(name => `${name} ${Math.round(categories[name].score * 100)}`).join(', ');
    console.log(`lighthouse ${preset.padEnd(7)} ${scores}; LCP ${audits['largest-contentful-paint'].displayValue}`);
  }
  await checkAccessibility(server.url);
} catch (error) {
  console.error(`measure-web: Lighthouse failed: ${(error.stderr || error.message).trim().split('\n')[0]}`);
  process.exitCode = 1;
} finally {
  rmSync(work, { recursive: true, force: true });
  await server.close();
}
