// Makes the README's picture of the studio, docs/screenshots/studio.png: the text of page 1 in headless
// Chromium at 1280x800, a line too long and a character the font lacks typed in, their messages beside them.
// Needs the site (scripts/build-web.sh).
//
//   node scripts/screenshot-studio.mjs
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');
const server = await serve(join(root, 'build-web/site'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${server.url}studio.html`);
  await page.waitForSelector('body[data-ready]');
  const text = await page.inputValue('#page-text');
  const lines = text.split('\n');
  lines.splice(9, 0, 'Wstęp wolny, a dla każdego gościa kubek gorącej herbaty i pączek z różą – do wyczerpania!');
  await page.fill('#page-text', lines.join('\n'));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(root, 'docs/screenshots/studio.png') });
  console.log('docs/screenshots/studio.png');
} finally {
  await browser.close();
  await server.close();
}
