// The browser show's cost beside a bare canvas page, in one headless Chromium: see scripts/measure-web.sh.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const [site, seconds = '4', rates = '1,4,6', startRuns = '7', rounds = '5'] = process.argv.slice(2);
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

// The reference: one 640x480 picture put on a canvas at most 60 times a second, nothing else.
const Reference = `<!doctype html><meta charset="utf-8"><title>reference</title>
<body style="margin:0;background:#000"><canvas id="screen" width="640" height="480"></canvas><script>
const screen = document.getElementById('screen').getContext('2d', { alpha: false });
const image = new ImageData(640, 480);
for (let i = 0; i < image.data.length; i += 4) image.data.set([i % 251, i % 241, i % 239, 255], i);
window.lantern = { frames: 0 };
let due = null;
const tick = now => {
  if (due === null || now - due > 4 * 1000 / 60) due = now;
  if (now >= due - 1000 / 120) {
    due += 1000 / 60;
    const started = performance.now();
    screen.putImageData(image, 0, 0);
    window.frameWork = (window.frameWork ?? 0) + performance.now() - started;
    window.lantern.frames++;
  }
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
</script>`;

// Counts what reaches the page's main thread through message ports (the music worklet's messages).
function countPortMessages() {
  window.portMessages = 0;
  const counted = handler => handler && function (event) {
    window.portMessages++;
    return handler.call(this, event);
  };
  const slot = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    get() { return slot.get.call(this); },
    set(handler) { slot.set.call(this, counted(handler)); },
  });
  const listen = MessagePort.prototype.addEventListener;
  MessagePort.prototype.addEventListener = function (type, handler, options) {
    return listen.call(this, type, type === 'message' ? counted(handler) : handler, options);
  };
}

// The show's work a frame: from the end of one wait for a frame to the start of the next (the show's code, the
// unwinding and the frame's handoff to the canvas), summed in frameWork as the reference sums its own drawing.
function watchWork() {
  const page = window.Module?.page;
  if (!page || page.watched) return;
  const wait = page.nextShowFrame;
  let resumed = null;
  window.frameWork = 0;
  page.nextShowFrame = wake => {
    if (resumed !== null) window.frameWork += performance.now() - resumed;
    wait(() => {
      resumed = performance.now();
      wake();
    });
  };
  page.watched = true;
}

// Notes, from the page's animation frames, the longest time between two changes of the show frame count.
function watchGaps() {
  const now = performance.now();
  window.gaps = { last: now, frames: window.lantern.frames, longest: 0, from: now, fromFrames: window.lantern.frames };
  const look = now => {
    const g = window.gaps;
    if (window.lantern.frames !== g.frames) {
      g.longest = Math.max(g.longest, now - g.last);
      g.last = now;
      g.frames = window.lantern.frames;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function metrics(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map(m => [m.name, m.value]));
}

// Main-thread and renderer CPU and main-thread busy time (ms a second), frames a second, the longest gap between
// two frames (ms) and port messages a second.
async function measure(page, cdp, action) {
  await page.evaluate(watchWork);
  await page.evaluate(watchGaps);
  const before = await metrics(cdp), messages = await page.evaluate(() => window.portMessages);
  const work = await page.evaluate(() => window.frameWork ?? 0);
  const started = Date.now();
  await Promise.all([new Promise(done => setTimeout(done, seconds * 1000)), action?.()]);
  const after = await metrics(cdp);
  const wall = (Date.now() - started) / 1000;
  // Frames are counted in the page, on its own clock, so the time a throttled page takes to answer is left out.
  const page1 = await page.evaluate(() => ({ ...window.gaps, now: performance.now(), frames: window.lantern.frames,
    messages: window.portMessages, work: window.frameWork }));
  return {
    main: (after.ThreadTime - before.ThreadTime) * 1000 / wall,
    busy: (after.TaskDuration - before.TaskDuration) * 1000 / wall,
    renderer: (after.ProcessTime - before.ProcessTime) * 1000 / wall,
    fps: (page1.frames - page1.fromFrames) * 1000 / (page1.now - page1.from),
    gap: page1.longest,
    work: (page1.work - work) / (page1.frames - page1.fromFrames),
    messages: (page1.messages - messages) / wall,
  };
}

async function open(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
  await context.addInitScript(countPortMessages);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  await page.goto(url);
  return { page, cdp, close: () => context.close() };
}

async function tap(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(100);
  await page.keyboard.up(key);
}

function paging(page) {
  return async () => {
    const end = Date.now() + seconds * 1000 - 500;
    for (let i = 0; Date.now() < end; ++i) {
      await tap(page, i % 2 ? 'ArrowLeft' : 'ArrowRight');
      await page.waitForTimeout(900);
    }
  };
}

async function startShow(browser, url) {
  const show = await open(browser, url);
  await show.page.waitForSelector('#prompt:not([hidden])');
  await show.page.keyboard.press('Space');
  await show.page.waitForFunction(() => window.lantern.frames >= 330, null, { timeout: 60000 });
  return show;
}

// One state at one throttling rate: the reference and the show side by side, each measured over the same
// seconds, round after round, so that a busy machine weighs on both alike and each pair's ratio holds.
async function compare(browser, state, rate) {
  const [reference, show] = await Promise.all([open(browser, referenceUrl), startShow(browser, siteUrl)]);
  try {
    if (state === 'photos') {
      await tap(show.page, 'F3');
      await show.page.waitForTimeout(1000);
    }
    for (const one of [reference, show]) await one.cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const pairs = [];
    for (let round = 0; round < Number(rounds); ++round) {
      await show.page.waitForTimeout(500);
      const [ref, shown] = await Promise.all([measure(reference.page, reference.cdp),
        measure(show.page, show.cdp, state === 'photos' ? paging(show.page) : null)]);
      pairs.push({ ref, show: shown });
    }
    return pairs;
  } finally {
    await Promise.all([reference.close(), show.close()]);
  }
}

// The median of a figure over the rounds and its range, as "median (lowest-highest)".
function spread(values, digits) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  const [m, low, high] = [median, sorted[0], sorted.at(-1)].map(v => v.toFixed(digits));
  return `${m} (${low}-${high})`;
}

const Figures = [['main', 0], ['busy', 0], ['renderer', 0], ['fps', 1], ['gap', 1], ['messages', 1], ['work', 3]];
const Ratios = ['main', 'busy', 'work'];
const Widths = [14, 14, 15, 19, 17, 15, 22];
function rows(state, rate, pairs) {
  const label = `${state.padEnd(7)}${`${rate}x`.padStart(4)}  `;
  for (const who of ['ref', 'show']) {
    const cells = Figures.map(([name, digits], i) => spread(pairs.map(p => p[who][name]), digits).padStart(Widths[i]));
    console.log(`${label}${(who === 'ref' ? 'reference' : 'show').padEnd(10)}${cells.join('')}`);
  }
  const ratios = Ratios.map(name => `${name} ${spread(pairs.map(p => p.show[name] / p.ref[name]), 2)}`);
  console.log(`${label}${'show/ref'.padEnd(10)}  ${ratios.join('   ')}`);
}

const work = mkdtempSync(join(tmpdir(), 'lantern-measure-web-'));
writeFileSync(join(work, 'index.html'), Reference);
const servers = await Promise.all([serve(site), serve(work)]);
const [siteUrl, referenceUrl] = servers.map(s => s.url);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  console.log(`${rounds} rounds of ${seconds} s a state, the reference and the show side by side; each figure as ` +
    'its median (lowest-highest) over the rounds, the ratios round by round');
  console.log(`${'state  cpu   page'.padEnd(23)}${['main ms/s', 'busy ms/s', 'renderer ms/s', 'frames/s',
    'max gap ms', 'msgs/s', 'frame ms'].map((h, i) => h.padStart(Widths[i])).join('')}`);
  for (const rate of rates.split(',').map(Number)) {
    for (const state of ['text', 'photos']) rows(state, rate, await compare(browser, state, rate));
  }

  // From the key that starts the show to its first frame on the canvas, over fresh page loads.
  const times = [];
  for (let i = 0; i < Number(startRuns); ++i) {
    const show = await open(browser, siteUrl);
    await show.page.waitForSelector('#prompt:not([hidden])');
    await show.page.keyboard.press('Space');
    await show.page.waitForFunction(() => window.lantern.firstFrameMs !== null);
    times.push(await show.page.evaluate(() => window.lantern.firstFrameMs));
    await show.close();
  }
  console.log(`start key to the first frame over ${times.length} page loads: ${spread(times, 1)} ms`);
} finally {
  await browser.close();
  await Promise.all(servers.map(s => s.close()));
  rmSync(work, { recursive: true, force: true });
}
