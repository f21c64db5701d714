// How soon a visitor sees something on a slow network: see scripts/measure-loading.sh.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const [site] = process.argv.slice(2);
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

// DevTools' own figures for its network presets: round-trip latency, and throughput in bytes a second.
const Networks = [
  { name: '3G', latency: 562.5, down: 1.6e6 / 8, up: 0.75e6 / 8 },
  { name: '4G', latency: 150, down: 9e6 / 8, up: 1.5e6 / 8 },
  { name: 'no limit', latency: 0, down: -1, up: -1 },
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const server = await serve(site);
try {
  console.log('network    first picture   start picture   start prompt   bytes');
  for (const { name, latency, down, up } of Networks) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
      hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency, downloadThroughput: down, uploadThroughput: up });
    let bytes = 0;
    cdp.on('Network.loadingFinished', ({ encodedDataLength }) => { bytes += encodedDataLength; });
    await page.goto(server.url, { waitUntil: 'commit' });
    await page.waitForSelector('#loading:not([hidden])');
    const firstPaint = await page.evaluate(() => new Promise(done => {
      const look = () => {
        const entry = performance.getEntriesByName('first-contentful-paint')[0];
        if (entry) done(entry.startTime);
        else requestAnimationFrame(look);
      };
      look();
    }));
    await page.waitForSelector('#prompt:not([hidden])', { timeout: 300000 });
    const prompt = await page.evaluate(() => performance.now());
    // The page's own copy of the start picture, its largest paint.
    const picture = await page.evaluate(() => new Promise(done => new PerformanceObserver(list => {
      const entry = list.getEntries().find(e => e.element?.id === 'start-picture');
      done(entry ? entry.startTime : NaN);
    }).observe({ type: 'largest-contentful-paint', buffered: true })));
    const seconds = (ms, width) => `${(ms / 1000).toFixed(2)} s`.padStart(width);
    console.log(`${name.padEnd(10)} ${seconds(firstPaint, 13)}   ${seconds(picture, 13)}   ${seconds(prompt, 12)}   ${
      (bytes / 1000).toFixed(0)} kB`);
    await context.close();
  }
} finally {
  await server.close();
  await browser.close();
}
