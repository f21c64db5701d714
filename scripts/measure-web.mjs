// The browser show's cost beside a bare canvas page, in one headless Chromium: see scripts/measure-web.sh.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const [site, seconds = '6', rates = '1,4,6', startRuns = '7'] = process.argv.slice(2);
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
  page.nextShowFrame = () => {
    if (resumed !== null) window.frameWork += performance.now() - resumed;
    return wait().then(() => { resumed = performance.now(); });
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

const fixed = (value, digits) => value.toFixed(digits).padStart(8);
function row(state, rate, name, r, ref) {
  const ratio = (a, b) => (ref ? `${fixed(a / b, 2)}x` : ''.padStart(9));
  console.log(`${state.padEnd(7)}${`${rate}x`.padStart(4)}  ${name.padEnd(10)}` +
    `${fixed(r.main, 0)}${ratio(r.main, ref?.main)}${fixed(r.renderer, 0)}${ratio(r.renderer, ref?.renderer)}` +
    `${fixed(r.busy, 0)}${ratio(r.busy, ref?.busy)}${fixed(r.fps, 1)}${ratio(r.fps, ref?.fps)}${fixed(r.gap, 1)}` +
    `${fixed(r.messages, 1)}${fixed(r.work, 3)}${ratio(r.work, ref?.work)}`);
}

const work = mkdtempSync(join(tmpdir(), 'lantern-measure-web-'));
writeFileSync(join(work, 'index.html'), Reference);
const servers = await Promise.all([serve(site), serve(work)]);
const [siteUrl, referenceUrl] = servers.map(s => s.url);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  console.log(`${seconds} s a state; CPU in ms a second, ratios to the reference page beside the show's figures`);
  console.log('state  cpu   page          main   ratio   rend.   ratio    busy   ratio  frames   ratio max gap' +
    '  msgs/s   frame   ratio');
  for (const rate of rates.split(',').map(Number)) {
    for (const state of ['text', 'photos']) {
      const reference = await open(browser, referenceUrl);
      await reference.cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await reference.page.waitForTimeout(1000);
      const ref = await measure(reference.page, reference.cdp);
      await reference.close();

      const show = await startShow(browser, siteUrl);
      if (state === 'photos') {
        await tap(show.page, 'F3');
        await show.page.waitForTimeout(1000);
      }
      await show.cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await show.page.waitForTimeout(1000);
      const r = await measure(show.page, show.cdp, state === 'photos' ? paging(show.page) : null);
      await show.close();
      row(state, rate, 'reference', ref);
      row(state, rate, 'show', r, ref);
    }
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
  times.sort((a, b) => a - b);
  const [median, low, high] = [times[times.length >> 1], times[0], times.at(-1)].map(t => t.toFixed(1));
  console.log(`start key to the first frame over ${times.length} runs: median ${median} ms, range ${low}-${high} ms`);
} finally {
  await browser.close();
  await Promise.all(servers.map(s => s.close()));
  rmSync(work, { recursive: true, force: true });
}
