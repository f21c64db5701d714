// The invitation's web site in a real browser (Debian's Chromium, headless), served from 127.0.0.1, compared
// with lantern-capture's frames of the same show. Needs the site (scripts/build-web.sh) and the desktop build.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPngRgb } from './png.mjs';
import { serve } from './server.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(root, process.env.BUILD_DIR ?? 'build');
const site = join(root, 'build-web/site');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

const Credits = ['Programing + Gfx : VeRtEx', 'Ltn Logo         : Kolba', 'Music            : Qu4rk'];
const Photo = { x: 160, y: 120, width: 320, height: 173 };
const ArrowBand = { y: 206, end: 215 };
// The capture's key script: F3 and three Rights after the main page has settled; frame 150 is the settled
// main page with the text window, frame 330 the settled photo tour at photo 4.
const CaptureKeys = 'F3@160-163,Right@200-202,Right@240-242,Right@280-282';
const MainPageFrame = 150, PhotoFrame = 330;

let work, browser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'lantern-web-'));
  execFileSync(join(build, 'lantern-capture'), ['--root', build, '--keys', CaptureKeys, '--frames', `${PhotoFrame}`,
    '--png', `1-60,${MainPageFrame},${PhotoFrame}`, '--out', join(work, 'frames')], { stdio: 'ignore' });
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

function captured(frame) {
  return readPngRgb(join(work, 'frames', `frame-${String(frame).padStart(5, '0')}.png`));
}

function captureState(frame) {
  const [header, ...rows] = readFileSync(join(work, 'frames/frames.tsv'), 'utf8').trim().split('\n');
  const names = header.split('\t');
  const row = rows.map(r => r.split('\t')).find(r => Number(r[0]) === frame);
  return Object.fromEntries(names.map((name, i) => [name, row[i]]));
}

async function openSite(folder) {
  const server = await serve(folder);
  const page = await browser.newPage({ viewport: { width: 1300, height: 1000 } });
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  // Everything comes from the site itself: no fetch from elsewhere.
  page.on('request', request => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith('data:')) errors.push(`fetched ${url}`);
  });
  await page.goto(server.url);
  const close = async () => {
    await page.close();
    await server.close();
  };
  return { page, errors, requested: server.requested, close };
}

// The canvas (or a rectangle of it) as RGB, read together with the number of show frames it belongs to.
async function snapshot(page, { x = 0, y = 0, width = 640, height = 480 } = {}) {
  const { frames, rgba } = await page.evaluate(([x, y, w, h]) => {
    const pixels = document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { frames: window.lantern.frames, rgba: btoa(text) };
  }, [x, y, width, height]);
  const bytes = Buffer.from(rgba, 'base64'), rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) bytes.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { frames, rgb };
}

function crop(image, { x, y, width, height }) {
  const out = Buffer.alloc(width * height * 3);
  for (let row = 0; row < height; ++row)
    image.rgb.copy(out, row * width * 3, ((y + row) * image.width + x) * 3, ((y + row) * image.width + x + width) * 3);
  return out;
}

// Resolves once the page has shown `count` more show frames (or reached frame `at`).
function framesPass(page, { count, at }) {
  return page.evaluate(([count, at]) => new Promise(done => {
    const target = at ?? window.lantern.frames + count;
    const poll = () => (window.lantern.frames >= target ? done(window.lantern.frames) : requestAnimationFrame(poll));
    poll();
  }), [count ?? null, at ?? null]);
}

async function holdKey(page, key, frames) {
  await page.keyboard.down(key);
  await framesPass(page, { count: frames });
  await page.keyboard.up(key);
}

test('the show in the browser: start screen, loading, main page, keys, photos, music, pacing and the end', async () => {
  const { page, errors, requested, close } = await openSite(site);
  try {
    // The start screen: the loading screen's first picture, the prompt and the window title.
    await page.waitForSelector('#prompt:not([hidden])');
    assert.equal(await page.textContent('#prompt'), 'press a key or click to start');
    assert.equal(await page.title(), "lANtERn'99 iNViTAtiOn");
    assert.ok((await snapshot(page)).rgb.equals(captured(1).rgb), 'the start screen is the first loading frame');

    // Keys the browser would act on are kept from it; the others keep their meaning.
    await page.evaluate(() => {
      window.seenKeys = [];
      window.addEventListener('keydown', e => window.seenKeys.push([e.code, e.defaultPrevented]));
    });

    // F3 starts the show and is not seen by it: every frame is the capture's frame without keys.
    await page.keyboard.down('F3');
    await framesPass(page, { at: 5 });
    const loading = await snapshot(page);
    await framesPass(page, { at: 40 });  // held into the main loop, which would open the photo tour
    await page.keyboard.up('F3');
    assert.ok(loading.frames <= 60, `frame ${loading.frames} should still be in the loading screen`);
    assert.ok(loading.rgb.equals(captured(loading.frames).rgb), `loading frame ${loading.frames} as captured`);
    const firstFrameMs = await page.evaluate(() => window.lantern.firstFrameMs);
    console.log(`start key to the first loading frame: ${firstFrameMs.toFixed(1)} ms`);

    // The largest whole-number scale that fits, following the window.
    const size = async () => (await framesPass(page, { count: 2 }), page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return [box.width, box.height, getComputedStyle(document.getElementById('screen')).imageRendering];
    }));
    assert.deepEqual(await size(), [1280, 960, 'pixelated']);
    await page.setViewportSize({ width: 1900, height: 1000 });
    assert.deepEqual(await size(), [1280, 960, 'pixelated']);
    await page.setViewportSize({ width: 1000, height: 1500 });
    assert.deepEqual(await size(), [640, 480, 'pixelated']);

    // Full screen on request: a double click, then F11, toggles it.
    await page.mouse.dblclick(300, 300);
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);

    await framesPass(page, { at: MainPageFrame });
    assert.ok((await snapshot(page)).rgb.equals(captured(MainPageFrame).rgb), 'the main page with the text window');

    // The music plays once loading is done, and is heard.
    assert.equal(await page.evaluate(() => window.lantern.audioState()), 'running');
    const level = await page.evaluate(() => new Promise(done => {
      let loudest = 0;
      const started = performance.now();
      const poll = () => {
        loudest = Math.max(loudest, window.lantern.level());
        if (performance.now() - started < 1000) setTimeout(poll, 20);
        else done(loudest);
      };
      poll();
    }));
    assert.ok(level > 0.01, `music level ${level}`);

    // Sixty show frames a second, by the page's own count.
    const frames = await page.evaluate(() => new Promise(done => {
      const from = window.lantern.frames;
      setTimeout(() => done(window.lantern.frames - from), 5000);
    }));
    console.log(`show frames in 5 s: ${frames}`);
    assert.ok(Math.abs(frames - 300) <= 6, `${frames} show frames in 5 s`);

    // F3 and three Rights (two held a few frames, one tapped): photo 4 of 9, which shows PHT5, as captured.
    await holdKey(page, 'F1', 3);
    await holdKey(page, 'KeyA', 3);
    await holdKey(page, 'F3', 4);
    await framesPass(page, { count: 36 });
    for (let i = 0; i < 3; ++i) {
      if (i < 2) await holdKey(page, 'ArrowRight', 3);
      else await page.keyboard.press('ArrowRight');  // a tap, down and up within one frame: seen all the same
      await framesPass(page, { count: 36 });
    }
    assert.equal(captureState(PhotoFrame).photoNumber, '4');
    const photo = await snapshot(page, Photo);
    assert.ok(photo.rgb.equals(crop(captured(PhotoFrame), Photo)), 'the photo rectangle as captured');
    // The rest of the picture too ("Photo 4 of 9", the caption), but for the band of the arrows, which pulse.
    const whole = { width: 640, ...(await snapshot(page)) }, expected = captured(PhotoFrame);
    const above = { x: 0, y: 0, width: 640, height: ArrowBand.y };
    const below = { x: 0, y: ArrowBand.end, width: 640, height: 480 - ArrowBand.end };
    for (const band of [above, below])
      assert.ok(crop(whole, band).equals(crop(expected, band)), `rows from ${band.y} as captured`);

    const seen = new Map(await page.evaluate(() => window.seenKeys));
    const prevented = ['F1', 'F3', 'ArrowRight', 'KeyA'].map(code => seen.get(code));
    assert.deepEqual(prevented, [true, true, true, false]);

    // Esc: the picture goes, the credits stay.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.innerText('#end'), Credits.join('\n'));
    assert.equal(await page.isHidden('#screen'), true);
    assert.equal(await page.evaluate(() => window.lantern.exitCode), 0);
    assert.deepEqual(errors, []);

    // The site is the page and what it loads, nothing else.
    const files = readdirSync(site, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
      .map(entry => `/${relative(site, join(entry.parentPath ?? entry.path, entry.name))}`);
    assert.deepEqual(files.filter(file => file !== '/index.html' && !requested.includes(file)), []);
  } finally {
    await close();
  }
});

test('without PANEL.PAK: the two error lines in place of the picture; without its data: one line', async () => {
  const data = join(work, 'DATA');
  cpSync(join(build, 'DATA'), data, { recursive: true });
  rmSync(join(data, 'GFX/PANEL.PAK'));
  const broken = join(work, 'site');
  execFileSync('bash', [join(root, 'scripts/build-web.sh'), '--data', data, '--out', broken], { stdio: 'ignore' });

  const { page, errors, close } = await openSite(broken);
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.mouse.click(600, 500);
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.innerText('#end'), 'ptc error: Could not open file.\nptc error: Could not create surface.');
    assert.equal(await page.evaluate(() => window.lantern.exitCode), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }

  // A site that lost its data file says so in one line.
  rmSync(join(broken, 'lantern.data'));
  const lost = await openSite(broken);
  try {
    await lost.page.waitForFunction(() => window.lantern.ended);
    assert.match(await lost.page.innerText('#end'), /^lantern: could not load the invitation \([^\n]*lantern\.data\)$/);
  } finally {
    await lost.close();
  }
});
