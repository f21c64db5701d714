// The invitation's web site in a real browser (Debian's Chromium, headless), served from 127.0.0.1, compared
// with lantern-capture's frames of the same show, on a desktop and on a phone. Needs the site
// (scripts/build-web.sh) and the desktop build.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SiteFiles } from '../../web/site-files.mjs';
import { packData } from '../../web/site-page.mjs';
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
const MainPageFrame = 150, FirstPhotoFrame = 199, PhotoFrame = 330;
// A touch visitor's taps: Right, Right, F3 and Right again, each settled: pages 2 and 3, then photo 2.
const TouchKeys = 'Right@160,Right@200,F3@240,Right@300';
const Page2Frame = 199, Page3Frame = 239, Photo2Frame = 350;
const Settle = 40;  // show frames after a key by which every fade is over

let work, browser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'lantern-web-'));
  execFileSync(join(build, 'lantern-capture'), ['--root', build, '--keys', CaptureKeys, '--frames', `${PhotoFrame}`,
    '--png', `1-60,${MainPageFrame},${FirstPhotoFrame},${PhotoFrame}`, '--out', join(work, 'frames')],
  { stdio: 'ignore' });
  execFileSync(join(build, 'lantern-capture'), ['--root', build, '--keys', TouchKeys, '--frames', `${Photo2Frame}`,
    '--png', `${Page2Frame},${Page3Frame},${Photo2Frame}`, '--out', join(work, 'touch')], { stdio: 'ignore' });
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

function captured(frame, run = 'frames') {
  return readPngRgb(join(work, run, `frame-${String(frame).padStart(5, '0')}.png`));
}

function captureState(frame) {
  const [header, ...rows] = readFileSync(join(work, 'frames/frames.tsv'), 'utf8').trim().split('\n');
  const names = header.split('\t');
  const row = rows.map(r => r.split('\t')).find(r => Number(r[0]) === frame);
  return Object.fromEntries(names.map((name, i) => [name, row[i]]));
}

// A phone held upright and on its side: touch, three device pixels to a CSS pixel.
const Phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const PhoneOnItsSide = { ...Phone, viewport: { width: 844, height: 390 } };

// Counts in errors what the page throws and each breach of its Content-Security-Policy.
async function watchErrors(page, errors) {
  page.on('pageerror', error => errors.push(error.message));
  await page.exposeFunction('reportViolation', line => errors.push(line));
  await page.addInitScript(() => document.addEventListener('securitypolicyviolation',
    event => window.reportViolation(`${event.violatedDirective} refused ${event.blockedURI}`)));
}

async function openSite(folder, { device = { viewport: { width: 1300, height: 1000 } }, server: given, setup } = {}) {
  const server = given ?? await serve(folder);
  const context = await browser.newContext(device);
  const page = await context.newPage();
  if (setup) await page.addInitScript(setup);
  const errors = [];
  await watchErrors(page, errors);
  // Everything comes from the site itself: no fetch from elsewhere.
  page.on('request', request => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith('data:')) errors.push(`fetched ${url}`);
  });
  await page.goto(server.url);
  const close = async () => {
    await context.close();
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

// Resolves once the show has settled on what the last key asked for.
const settled = page => framesPass(page, { count: Settle });

// The whole canvas, and a photo page of the tour but for the band of its arrows, which pulse.
function assertShows(actual, expected, what) {
  const whole = { width: 640, ...actual };
  if (whole.rgb.equals(expected.rgb)) return;
  const above = { x: 0, y: 0, width: 640, height: ArrowBand.y };
  const below = { x: 0, y: ArrowBand.end, width: 640, height: 480 - ArrowBand.end };
  for (const band of [above, below])
    assert.ok(crop(whole, band).equals(crop(expected, band)), `${what}: rows from ${band.y} as captured`);
}

// A finger drawn across the screen from one point to another.
async function swipe(page, from, to) {
  const cdp = await page.context().newCDPSession(page);
  const at = share => [{ x: from.x + (to.x - from.x) * share, y: from.y + (to.y - from.y) * share }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (let step = 1; step <= 8; ++step)
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(step / 8) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A finger resting on a button for a while, as a real tap does: far longer than a show frame.
async function fingerTap(page, selector, milliseconds) {
  const box = await page.locator(selector).boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await new Promise(done => setTimeout(done, milliseconds));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

const pictureBox = page => page.evaluate(() => document.getElementById('box').getBoundingClientRect().toJSON());

// The centre of show pixel (x, y) in the page.
async function showPoint(page, x, y) {
  const box = await pictureBox(page);
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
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

    // The largest whole-number scale that fits, following the window; where that fills less than 70% of the
    // window both ways, the width.
    const size = async () => (await framesPass(page, { count: 2 }), page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return [box.width, box.height, getComputedStyle(document.getElementById('screen')).imageRendering];
    }));
    assert.deepEqual(await size(), [1280, 960, 'pixelated']);
    await page.setViewportSize({ width: 1900, height: 1000 });
    assert.deepEqual(await size(), [1280, 960, 'pixelated']);
    await page.setViewportSize({ width: 1000, height: 1500 });
    assert.deepEqual(await size(), [1000, 750, 'pixelated']);
    await page.setViewportSize({ width: 1300, height: 1000 });

    // Full screen on request: a double click, then F11, toggles it.
    await page.mouse.dblclick(300, 300);
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
    for (const on of [true, false]) {
      await page.click('#full');
      await page.waitForFunction(on => (document.fullscreenElement !== null) === on, on);
    }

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
    // The mute button silences it, and brings it back.
    const heard = loud => page.waitForFunction(loud => (window.lantern.level() > 0.01) === loud, loud);
    await page.click('#mute');
    await heard(false);
    await page.click('#mute');
    await heard(true);

    // Sixty show frames a second, by the page's own count; the settled page is counted, not drawn again.
    const { frames, draws } = await page.evaluate(() => new Promise(done => {
      const context = document.getElementById('screen').getContext('2d'), put = context.putImageData;
      let draws = 0;
      context.putImageData = (...picture) => (++draws, put.apply(context, picture));
      const from = window.lantern.frames;
      setTimeout(() => {
        delete context.putImageData;
        done({ frames: window.lantern.frames - from, draws });
      }, 5000);
    }));
    console.log(`show frames in 5 s: ${frames}`);
    assert.ok(Math.abs(frames - 300) <= 6, `${frames} show frames in 5 s`);
    assert.equal(draws, 0, 'frames equal to the one on the canvas drawn again');
    // A canvas the browser lost and gave back blank gets its picture again, though no frame changes.
    const settled = await snapshot(page);
    await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
      canvas.dispatchEvent(new Event('contextrestored'));
    });
    assert.ok((await snapshot(page)).rgb.equals(settled.rgb), 'the picture put back on a restored canvas');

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

    // Watch again: the loading screen from its first frame, and the music once more.
    await page.click('text=Obejrzyj ponownie');
    await framesPass(page, { at: 3 });
    const again = await snapshot(page);
    assert.ok(again.frames <= 60 && again.rgb.equals(captured(again.frames).rgb), `again at frame ${again.frames}`);
    await framesPass(page, { at: 60 });
    assert.ok(await page.evaluate(() => new Promise(done => {
      const started = performance.now();
      const poll = () => (window.lantern.level() > 0.01 ? done(true)
        : performance.now() - started > 3000 ? done(false) : setTimeout(poll, 20));
      poll();
    })), 'the music plays again');
    // The second run is a new show, with nothing of the first: the main page, then after the same keys (the first
    // run ended at photo 4) photo 4 again, each as the capture tool's fresh process drew it.
    await framesPass(page, { at: MainPageFrame });
    assert.ok((await snapshot(page)).rgb.equals(captured(MainPageFrame).rgb), 'the main page again, as captured');
    await holdKey(page, 'F3', 4);
    await framesPass(page, { count: 36 });
    for (let i = 0; i < 3; ++i) {
      await holdKey(page, 'ArrowRight', 3);
      await framesPass(page, { count: 36 });
    }
    const second = { width: 640, ...(await snapshot(page)) };
    for (const band of [above, below])
      assert.ok(crop(second, band).equals(crop(expected, band)), `photo 4 again: rows from ${band.y} as captured`);
    assert.deepEqual(errors, []);

    // The site is the page and what it loads, nothing else (beside the project's studio, a page of its own, the
    // files for a home screen and for hosts, the precompressed copies, and the program for a browser without
    // vector instructions).
    assert.deepEqual(await programsLoaded(page), ['lantern-simd.wasm'], 'the program with vector instructions');
    const files = readdirSync(site, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
      .map(entry => `/${relative(site, join(entry.parentPath ?? entry.path, entry.name))}`)
      .filter(file => !['/studio.html', '/studio-sw.js'].includes(file) && !file.startsWith('/studio/'))
      .filter(file => !SiteFiles.includes(file.slice(1)) && !/\.(br|gz)$/.test(file));
    const preview = `/${await page.getAttribute('meta[property="og:image"]', 'content')}`;
    assert.deepEqual(files.filter(file => !['/index.html', preview, '/lantern.wasm'].includes(file) &&
      !requested.includes(file)), []);
    assert.ok(files.includes(preview), `the link preview ${preview} is in the site`);
  } finally {
    await close();
  }
});

// A line as a screen reader should read it: no decoration around it, spaced-out letters as one word.
const heard = line => line.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '')
  .replace(/(?<=^|\s)(\p{L}) (?=\p{L}(\s|$))/gu, '$1').replace(/\s+/g, ' ');

test('the page as text: every page of the invitation and every caption, a description and a preview', async () => {
  const { page, close } = await openSite(site);
  try {
    // What a screen reader reads: the text but for what is hidden from it.
    const text = await page.$eval('.hidden-text', section => {
      const copy = section.cloneNode(true);
      for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
      return copy.textContent.replace(/\s+/g, ' ');
    });
    assert.doesNotMatch(text, /\.:\.:|Z A P R/, 'decoration and spaced letters are not read out');
    const pages = readFileSync(join(root, 'assets/text/invite.txt'), 'utf8').split('\f');
    const firstLines = pages.map(p => p.split('\n').map(line => line.trim()).find(line => line !== ''));
    const captions = readFileSync(join(root, 'assets/text/captions.txt'), 'utf8').split('\n')
      .filter(line => !line.startsWith('#') && line.includes('| ')).map(line => line.slice(line.indexOf('| ') + 2));
    assert.equal(firstLines.length, 12);
    assert.equal(captions.length, 9);
    for (const line of [...firstLines, ...captions])
      assert.ok(text.includes(heard(line)), `the page text holds "${heard(line)}"`);
    assert.match(await page.getAttribute('meta[name="description"]', 'content'), /komputerowe party/);
    assert.equal(await page.getAttribute('meta[property="og:title"]', 'content'), "lANtERn'99 iNViTAtiOn");
    // The link's card: the main page at its own size in the middle of 1200x630, as its tags say.
    const preview = readPngRgb(join(site, await page.getAttribute('meta[property="og:image"]', 'content')));
    assert.deepEqual([preview.width, preview.height], [1200, 630]);
    assert.deepEqual(await Promise.all(['width', 'height'].map(side =>
      page.getAttribute(`meta[property="og:image:${side}"]`, 'content'))), ['1200', '630']);
    const middle = crop(preview, { x: 280, y: 75, width: 640, height: 480 });
    assert.ok(middle.equals(captured(MainPageFrame).rgb), 'the link preview is the main page');
    // For a home screen: the icon, the manifest, the theme colour, all served.
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]').href;
      const icons = ['icon', 'apple-touch-icon'].map(rel => document.querySelector(`link[rel="${rel}"]`).href);
      const served = await Promise.all(icons.map(async icon => (await fetch(icon)).headers.get('content-type')));
      return { ...(await (await fetch(link)).json()), served };
    });
    assert.deepEqual(manifest.served, ['image/png', 'image/png']);
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.equal(manifest.theme_color, await page.getAttribute('meta[name="theme-color"]', 'content'));
    assert.ok(manifest.icons.some(icon => icon.sizes === '256x256'), 'an icon large enough to install');
    assert.equal(await page.getAttribute('#prompt', 'lang'), 'en');
  } finally {
    await close();
  }
});

test('on a phone upright: buttons, a swipe, the photo tour, and a picture as wide as the screen', async () => {
  const { page, errors, close } = await openSite(site, { device: Phone });
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    assert.equal(await page.textContent('#prompt'), 'tap to start');
    const box = await pictureBox(page);
    assert.ok(box.width >= 0.95 * 390, `the picture is ${box.width} CSS pixels wide`);
    assert.equal(await page.isVisible('#turn'), true, 'a line suggests turning the phone');
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await framesPass(page, { at: MainPageFrame });

    const steps = [
      ['a tap of 150 ms on ▶: page 2, not a page for every other frame',
        () => fingerTap(page, '#controls [data-code="ArrowRight"]', 150), Page2Frame],
      ['a swipe to the left: page 3', () => swipe(page, { x: 300, y: box.y + 150 }, { x: 80, y: box.y + 160 }),
        Page3Frame],
      ['Dojazd, then ▶: photo 2 with its caption', async () => {
        await page.tap('#controls [data-code="F3"]');
        await settled(page);
        await page.tap('#controls [data-code="ArrowRight"]');
      }, Photo2Frame],
    ];
    for (const [what, act, frame] of steps) {
      await act();
      await settled(page);
      assertShows(await snapshot(page), captured(frame, 'touch'), what);
    }

    // Koniec asks first: "Nie" goes back to the show, "Tak" ends it.
    await page.tap('#controls [data-code="Escape"]');
    assert.equal(await page.textContent('#confirm p'), 'Zakończyć?');
    await page.tap('#confirm-no');
    await settled(page);
    assert.equal(await page.evaluate(() => window.lantern.ended), false);
    await page.tap('#controls [data-code="Escape"]');
    await page.tap('#confirm-yes');
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.innerText('#end'), Credits.join('\n'));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// Every visible control's box, and whether it lies inside the room the safe-area insets leave.
function controlBoxes(page) {
  return page.evaluate(() => {
    const room = document.getElementById('stage').getBoundingClientRect();
    const clear = box => box.left >= room.left - 0.01 && box.top >= room.top - 0.01 &&
      box.right <= room.right + 0.01 && box.bottom <= room.bottom + 0.01;
    return [...document.querySelectorAll('button')].filter(button => button.checkVisibility()).map(button => {
      const box = button.getBoundingClientRect();
      return { name: button.id || button.dataset.code, width: box.width, height: box.height, clear: clear(box),
        six: button.parentElement.id === 'controls' };
    });
  });
}

test('on phones: every control 44 pixels square or more and clear of a notch, the question, the pages to read',
  async () => {
  const Insets = {
    upright: { top: 47, bottom: 47, left: 0, right: 0 }, side: { top: 0, bottom: 21, left: 47, right: 47 },
  };
  const devices = [
    ['360x640', { ...Phone, viewport: { width: 360, height: 640 } }, null],
    ['390x844 with a notch', Phone, Insets.upright],
    ['844x390 with a notch', PhoneOnItsSide, Insets.side],
  ];
  for (const [name, device, insets] of devices) {
    const { page, errors, close } = await openSite(site, { device });
    try {
      if (insets) {
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
        await page.reload();
      }
      const check = async state => {
        for (const box of await controlBoxes(page)) {
          const least = box.six ? 48 : 44;
          assert.ok(box.width >= 44 && box.height >= least,
            `${name}, ${state}: ${box.name} is ${box.width}x${box.height}`);
          assert.ok(box.clear, `${name}, ${state}: ${box.name} lies in the safe-area insets`);
        }
      };
      await page.waitForSelector('#prompt:not([hidden])');
      await check('start');
      await page.touchscreen.tap(device.viewport.width / 2, device.viewport.height / 2);
      await framesPass(page, { at: MainPageFrame });
      await check('show');

      // The question: "Nie" has the focus, the arrows page nothing behind it, Esc closes it.
      await page.tap('#controls [data-code="Escape"]');
      await check('question');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'confirm-no');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Escape');
      assert.equal(await page.isHidden('#confirm'), true);
      await settled(page);
      assert.equal(await page.evaluate(() => window.lantern.ended), false);
      assertShows(await snapshot(page), captured(MainPageFrame), `${name}: still page 1 after Right to the question`);

      if (name.startsWith('390')) {
        // The pages to read: page 1's first line at a size a phone reads, ▶ for page 2, and the show waits.
        await page.tap('#read');
        await check('reading');
        const first = await page.$eval('#reader-text .block > *', line => ({
          text: line.textContent, size: parseFloat(getComputedStyle(line).fontSize), shown: line.checkVisibility(),
        }));
        assert.match(first.text, /Z A P R O S Z E N I E/);
        assert.ok(first.shown && first.size >= 12, `page 1's first line at ${first.size} CSS pixels`);
        await page.tap('#reader-forward');
        assert.equal(await page.textContent('#reader-number'), 'Strona 2 z 12');
        assert.match(await page.textContent('#reader-text'), /KIEDY I GDZIE/);
        const frames = await page.evaluate(() => window.lantern.frames);
        await swipe(page, { x: 300, y: 400 }, { x: 60, y: 400 });
        assert.equal(await page.textContent('#reader-number'), 'Strona 3 z 12');
        await page.keyboard.press('ArrowRight');
        assert.equal(await page.textContent('#reader-number'), 'Strona 4 z 12');
        assert.equal(await page.evaluate(() => window.lantern.frames), frames, 'the show waits while one reads');
        await page.keyboard.press('Escape');  // a tap right after a swipe would only stop the swipe's fling
        assert.equal(await page.isHidden('#reader'), true);
        await settled(page);
        assertShows(await snapshot(page), captured(MainPageFrame), 'back to the show where it was');
      }

      await page.tap('#controls [data-code="Escape"]');
      await page.tap('#confirm-yes');
      await page.waitForFunction(() => window.lantern.ended);
      await check('end');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('on a phone on its side: a whole number of device pixels for each show pixel, every one exact', async () => {
  const { page, errors, close } = await openSite(site, { device: PhoneOnItsSide });
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.touchscreen.tap(100, 100);
    await framesPass(page, { at: MainPageFrame + 2 });
    const box = await pictureBox(page), ratio = PhoneOnItsSide.deviceScaleFactor;
    const scale = Math.round(box.width * ratio / 640);
    assert.ok(scale >= 2 && Math.abs(box.width * ratio - 640 * scale) < 0.1, `${box.width} CSS pixels wide`);
    const shot = readPngRgb(await page.screenshot({ scale: 'device' }));
    const expected = captured(MainPageFrame), left = Math.round(box.x * ratio), top = Math.round(box.y * ratio);
    let wrong = 0;
    for (let y = 0; y < 480 * scale; ++y)
      for (let x = 0; x < 640 * scale; ++x) {
        const at = ((top + y) * shot.width + left + x) * 3;
        const want = (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 3;
        if (shot.rgb.compare(expected.rgb, want, want + 3, at, at + 3) !== 0) ++wrong;
      }
    assert.equal(wrong, 0, `device pixels off the show's picture`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a click on the panel\'s F3 label in the picture opens the photo tour', async () => {
  const { page, errors, close } = await openSite(site, { device: { viewport: { width: 1920, height: 1080 } } });
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.mouse.click(960, 300);
    await framesPass(page, { at: MainPageFrame });
    const label = await showPoint(page, 360, 467);
    await page.mouse.click(label.x, label.y);
    await framesPass(page, { count: 2 * Settle });
    const photo = await snapshot(page, Photo);
    assert.ok(photo.rgb.equals(crop(captured(FirstPhotoFrame), Photo)), 'photo 1 of the tour');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The programs the page itself fetched (the service worker fetches every file of the site for later).
const programsLoaded = page => page.evaluate(() => performance.getEntriesByType('resource')
  .map(entry => new URL(entry.name).pathname.slice(1)).filter(name => name.endsWith('.wasm')));

test('a browser without WebAssembly\'s vector instructions: the program without them, the same frames', async () => {
  const { page, errors, close } = await openSite(site, { setup: () => { WebAssembly.validate = () => false; } });
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.keyboard.press('Space');
    await framesPass(page, { at: MainPageFrame });
    assert.ok((await snapshot(page)).rgb.equals(captured(MainPageFrame).rgb), 'the main page');
    assert.deepEqual(await programsLoaded(page), ['lantern.wasm']);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The start picture as the page shows it before the show is in, as RGB: its largest paint, and the bytes that came
// with it (the page, its scripts and the picture, as a host sends them).
async function startPicture(page) {
  const { rgba, element, bytes } = await page.evaluate(() => new Promise(done => {
    new PerformanceObserver(list => {
      const picture = document.getElementById('start-picture'), canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [640, 480];
      const context = canvas.getContext('2d');
      context.drawImage(picture, 0, 0);
      const pixels = context.getImageData(0, 0, 640, 480).data;
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
      const first = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
        .filter(entry => /(\/|\.js|start\.jpg)$/.test(entry.name) && !/lantern|chiptune3/.test(entry.name));
      done({ rgba: btoa(text), element: list.getEntries().at(-1).element?.id,
        bytes: first.reduce((sum, entry) => sum + entry.transferSize, 0) });
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  }));
  const pixels = Buffer.from(rgba, 'base64'), rgb = Buffer.alloc(640 * 480 * 3);
  for (let i = 0; i < 640 * 480; ++i) pixels.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { rgb, element, bytes };
}

test('while the data is still coming: the start picture, a loading bar, and a tap kept until it is in', async () => {
  let release;
  const held = new Promise(resolve => { release = resolve; });
  const server = await serve(site, { hold: path => (path === '/lantern.data' ? held : null) });
  const { page, errors, close } = await openSite(site, { server, device: Phone });
  try {
    await page.waitForSelector('#loading:not([hidden])');
    assert.equal(await page.isVisible('#start'), true);
    assert.equal(await page.isVisible('#prompt'), false);
    // The start picture, the one the show draws first, is the largest paint, with the page's first 48 kB.
    const start = await startPicture(page);
    assert.equal(start.element, 'start-picture');
    assert.ok(start.bytes <= 48 * 1024, `the page, its scripts and the start picture in ${start.bytes} bytes`);
    const frame = captured(1).rgb;
    const error = start.rgb.reduce((sum, value, i) => sum + Math.abs(value - frame[i]), 0) / start.rgb.length;
    assert.ok(error < 6, `the start picture as frame 1 (a mean difference of ${error.toFixed(2)})`);
    const waiting = await page.$eval('#controls button', button => Number(getComputedStyle(button).opacity));
    assert.ok(waiting < 1, `the buttons show they wait (opacity ${waiting})`);
    await page.tap('#controls [data-code="ArrowRight"]');
    assert.ok(await page.evaluate(() => document.getElementById('loading').value) < 1);
    assert.equal(await page.evaluate(() => window.lantern.frames), 0);
    release();
    await framesPass(page, { at: 5 });
    assert.equal(await page.isVisible('#start'), false);
    assert.equal(await page.isVisible('#start-picture'), false);
    assert.deepEqual(errors, []);
  } finally {
    release();
    await close();
  }
});

test('after one visit, with the network gone, a reload plays the show from the copy the site keeps', async () => {
  const server = await serve(site);
  const { page, errors, close } = await openSite(site, { server });
  const worker = () => page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL);
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    assert.match(await worker(), /\/service-worker\.js$/);
    // The studio published beside it keeps its own copy and leaves the invitation's worker its pages.
    await page.goto(`${server.url}studio.html`);
    await page.waitForSelector('body[data-ready]');
    assert.match(await worker(), /\/studio-sw\.js$/);
    await page.goto(server.url);
    await page.waitForSelector('#prompt:not([hidden])');
    assert.match(await worker(), /\/service-worker\.js$/);
    await server.close();
    await page.goto(`${server.url}studio.html`);
    await page.waitForSelector('body[data-ready]');
    await page.goto(server.url);
    await page.waitForSelector('#prompt:not([hidden])');
    await page.mouse.click(600, 500);
    await framesPass(page, { at: MainPageFrame });
    assert.ok((await snapshot(page)).rgb.equals(captured(MainPageFrame).rgb), 'the main page, offline');
    assert.equal(await page.evaluate(() => window.lantern.audioState()), 'running');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the invitation as one file, opened from a disk: the loading screen, the pages turned by the keys', async () => {
  const folder = join(work, 'one');
  execFileSync(join(build, 'lantern-site'), ['--data', join(build, 'DATA'), '--out', folder, '--single-file'],
    { stdio: 'ignore' });
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
  try {
    const page = await context.newPage();
    const errors = [];
    await watchErrors(page, errors);
    page.on('request', request => request.url().startsWith('file:') || errors.push(`fetched ${request.url()}`));
    await page.goto(`file://${join(folder, 'invitation.html')}`);
    await page.waitForSelector('#prompt:not([hidden])');
    assert.equal(await page.textContent('#notice'), 'Bez muzyki: zaproszenie w jednym pliku gra bez dźwięku.');
    assert.equal(await page.$eval('#start-picture', picture => /^data:image\/jpeg;base64,/.test(picture.src) &&
      picture.naturalWidth), 640, 'the start picture in the page');
    await page.keyboard.press('Space');
    await framesPass(page, { at: 5 });
    const loading = await snapshot(page);
    assert.ok(loading.frames <= 30 && loading.rgb.equals(captured(loading.frames).rgb), 'the loading screen');
    await framesPass(page, { at: MainPageFrame });
    await page.keyboard.press('ArrowRight');
    await settled(page);
    assertShows(await snapshot(page), captured(Page2Frame, 'touch'), 'page 2');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// A network namespace of the test's own with a 10.x address, where the page is no secure page; where one cannot
// be made (no root), the page is told it is not secure.
async function insecureSite(folder) {
  const name = `lantern-web-${process.pid}`, ends = [`ltw${process.pid}a`, `ltw${process.pid}b`];
  const quiet = { stdio: 'ignore' };
  const inside = (...command) => execFileSync('ip', ['netns', 'exec', name, ...command], quiet);
  try {
    execFileSync('ip', ['netns', 'add', name], quiet);
    inside('ip', 'link', 'set', 'lo', 'up');
    inside('ip', 'link', 'add', ends[0], 'type', 'veth', 'peer', 'name', ends[1]);
    ends.forEach((end, i) => {
      inside('ip', 'addr', 'add', `10.213.0.${i + 1}/30`, 'dev', end);
      inside('ip', 'link', 'set', end, 'up');
    });
  } catch {
    try {
      execFileSync('ip', ['netns', 'del', name], quiet);
    } catch {}  // never made
    return { server: await serve(folder),
      setup: () => Object.defineProperty(window, 'isSecureContext', { value: false }), cleanUp: () => {} };
  }
  const child = spawn('ip', ['netns', 'exec', name, process.execPath, join(root, 'tests/web/server.mjs'), folder,
    '10.213.0.1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    child.stdout.once('data', data => resolve(String(data).trim()));
    child.once('exit', code => reject(new Error(`the server in ${name} stopped (${code})`)));
  });
  const chromium = join(work, 'chromium-in-namespace');
  writeFileSync(chromium, `#!/bin/sh\nexec ip netns exec ${name} /usr/bin/chromium "$@"\n`);
  chmodSync(chromium, 0o755);
  return {
    server: { url, requested: [], close: async () => {} }, executablePath: chromium,
    cleanUp: () => {
      child.kill();
      execFileSync('ip', ['netns', 'del', name]);
    },
  };
}

test('on a page that is not secure: a line says there is no music, and the show runs', async () => {
  const { server, setup, executablePath, cleanUp } = await insecureSite(site);
  const own = executablePath && await chromium.launch({ executablePath, args: ['--no-sandbox'] });
  try {
    const context = await (own ?? browser).newContext({ viewport: { width: 1300, height: 1000 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    if (setup) await page.addInitScript(setup);
    await page.goto(server.url);
    await page.waitForSelector('#prompt:not([hidden])');
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    assert.equal(await page.textContent('#notice'),
      'Bez muzyki: ta strona nie jest bezpieczna (potrzebny jest adres https).');
    await page.mouse.click(600, 500);
    await framesPass(page, { at: 40 });
    assert.equal(await page.evaluate(() => window.lantern.audioState()), 'none');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await own?.close();
    await server.close();
    cleanUp();
  }
});

// DATA's files as the site's packer takes them.
const dataFiles = data => readdirSync(data, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
  .map(entry => join(entry.parentPath ?? entry.path, entry.name))
  .map(file => ({ path: `DATA/${relative(data, file)}`, bytes: readFileSync(file) }));

test('without PANEL.PAK: no site made; a site whose data lost it: the error lines; without its data: one line',
  async () => {
  const data = join(work, 'DATA');
  cpSync(join(build, 'DATA'), data, { recursive: true });
  rmSync(join(data, 'GFX/PANEL.PAK'));
  const broken = join(work, 'site');
  const refused = spawnSync(join(build, 'lantern-site'), ['--data', data, '--out', broken], { encoding: 'utf8' });
  assert.equal(refused.status, 1);
  assert.equal(refused.stderr,
    `lantern-site: the show does not start on ${data}: PANEL.PAK not found in ${data}/GFX\n`);
  // A site that lost the file after it was made (a host that dropped it): the show's own lines, and Polish.
  cpSync(site, broken, { recursive: true });
  writeFileSync(join(broken, 'lantern.data'), packData(dataFiles(data)));
  for (const copy of ['lantern.data.br', 'lantern.data.gz']) rmSync(join(broken, copy));

  const { page, errors, close } = await openSite(broken);
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.mouse.click(600, 500);
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.innerText('#end'), 'ptc error: Could not open file.\nptc error: Could not create surface.');
    assert.equal(await page.evaluate(() => window.lantern.exitCode), 1);
    assert.equal(await page.isVisible('#again'), false);
    // Beside the show's own lines, what they mean in Polish, and a way back to the start screen.
    assert.equal(await page.innerText('#failed-line'),
      'Zaproszenie zatrzymało się: nie udało się otworzyć jednego z jego plików.');
    await page.click('#back');
    await page.waitForSelector('#prompt:not([hidden])');
    assert.equal(await page.isVisible('#end'), false);
    await page.mouse.click(600, 500);
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.isVisible('#failed-line'), true, 'the same failure, told again');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }

  // A site that cannot run says so in one line a phone shows whole, and nothing is left uncaught.
  rmSync(join(broken, 'lantern.data'));
  const cases = [
    { what: 'without its data', line: /^Nie udało się wczytać plików zaproszenia: lantern\.data\.$/ },
    { what: 'in a browser without WebAssembly', setup: () => { delete window.WebAssembly; },
      line: /^Ta przeglądarka nie uruchomi zaproszenia: nie obsługuje WebAssembly\.$/ },
    { what: 'with JavaScript off', off: true, selector: '#noscript',
      line: /^Zaproszenie działa tylko z włączonym JavaScriptem: włącz go i wczytaj stronę ponownie\.$/ },
  ];
  for (const { what, setup, off, selector = '#message', line } of cases) {
    const lost = await openSite(broken, { device: { ...Phone, javaScriptEnabled: !off }, setup });
    try {
      await lost.page.waitForSelector(`${selector}:not([hidden])`);
      assert.match(await lost.page.innerText(selector), line, what);
      const fits = await lost.page.$eval(selector, line => {
        const box = line.getBoundingClientRect();
        return box.left >= 0 && box.right <= window.innerWidth && document.documentElement.scrollWidth <= 390;
      });
      assert.ok(fits, `${what}: the line fits the screen`);
      if (off) assert.match(await lost.page.innerText('.hidden-text'), /KIEDY I GDZIE/, 'the pages as text, shown');
      assert.deepEqual(lost.errors, [], what);
    } finally {
      await lost.close();
    }
  }
});
