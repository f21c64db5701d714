// A maker's own invitation from the installed programs alone: the build installed into a scratch prefix, a PATH
// on which CMake, the compilers and emscripten are stubs that note any call, a folder outside the sources from
// lantern-make --init, its first page, fourth caption, a photo, the credits (Polish letters) and the site's title
// changed, lantern-make run once; then the stills, a film frame, the credits at Esc and the site in Chromium show
// every change. Needs the desktop build with its browser player (scripts/build-web.sh builds it).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPngRgb } from './png.mjs';
import { serve } from './server.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(root, process.env.BUILD_DIR ?? 'build');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

const Heading = '.:[ NASZA WLASNA STRONA ]:.', HeadingRows = [112, 119];  // screen line 5
const Caption = 'Tu skręcacie w lewo, pod wielki zegar.', CaptionRows = [348, 360];
const PhotoRows = [120, 292];
const Credits = ['Kod     : Łukasz i Ola', 'Grafika : Małgośka', 'Muzyka  : Józef Wąs'];
const Title = 'Nasza impreza w Łodzi';
// The stills lantern-make makes for --page 1 and --photo 4, by its own key scripts (photo 4 shows PHT5.png).
const PageFrame = 100, PhotoKeys = 'F3@60,Right@120,Right@140,Right@160', PhotoFrame = 200;
const ArrowBand = { y: 206, end: 215 };
const Compilers = ['cmake', 'cc', 'c++', 'gcc', 'g++', 'clang', 'clang++', 'emcc', 'em++', 'emcmake', 'make', 'ninja'];

let work, out, shipped, browser;

// Mean difference of two RGB pictures of 640 columns over a band of rows.
function difference(a, b, [first, last]) {
  let sum = 0;
  for (let k = first * 640 * 3; k < (last + 1) * 640 * 3; ++k) sum += Math.abs(a[k] - b[k]);
  return sum / ((last - first + 1) * 640 * 3);
}

function changeLine(file, pick, to) {
  const lines = readFileSync(file, 'utf8').split('\n');
  lines[lines.findIndex(pick)] = to;
  writeFileSync(file, lines.join('\n'));
}

before(() => {
  work = mkdtempSync(join(tmpdir(), 'lantern-maker-'));
  const prefix = join(work, 'usr'), stubs = join(work, 'stubs'), called = join(work, 'called');
  execFileSync('cmake', ['--install', build, '--prefix', prefix], { stdio: 'ignore' });
  mkdirSync(stubs);
  for (const name of Compilers) {
    writeFileSync(join(stubs, name), `#!/bin/sh\necho "$0 $*" >> '${called}'\nexit 1\n`);
    chmodSync(join(stubs, name), 0o755);
  }
  const env = { ...process.env, PATH: `${stubs}:${prefix}/bin:/usr/bin:/bin` };
  const make = (...args) => execFileSync('lantern-make', args, { cwd: work, env, encoding: 'utf8' });

  const folder = join(work, 'nasza impreza w Łodzi');
  make('--init', folder);
  changeLine(join(folder, 'text/invite.txt'), (_, k) => k === 4, Heading);
  let captions = 0;
  changeLine(join(folder, 'text/captions.txt'), line => /^[0-9]*,[0-9]* \| /.test(line) && ++captions === 4,
    `105,350 | ${Caption}`);
  copyFileSync(join(folder, 'gfx/PHT1.png'), join(folder, 'gfx/PHT5.png'));
  writeFileSync(join(folder, 'text/credits.txt'), Credits.join('\n') + '\n');
  changeLine(join(folder, 'text/site.txt'), line => line.startsWith('title:'), `title: ${Title}`);
  const made = make(folder, '--film-frames', '100', '--photo', '4', '--single-file');
  assert.ok(!existsSync(called), `lantern-make called ${existsSync(called) && readFileSync(called, 'utf8')}`);
  assert.match(made, /^lantern-make: the installed programs in .*\/usr\/bin$/m);
  out = join(folder, 'out');

  // The same states from the installed, shipped DATA.
  shipped = join(work, 'shipped');
  const capture = (keys, frame) => execFileSync(join(prefix, 'bin/lantern-capture'), ['--root', join(prefix, 'share/lantern'),
    '--keys', keys, '--png', `${frame}`, '--frames', `${frame}`, '--out', shipped], { stdio: 'ignore' });
  capture('', PageFrame);
  capture(PhotoKeys, PhotoFrame);
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

const still = name => readPngRgb(join(out, 'stills', name)).rgb;
const shippedFrame = frame => readPngRgb(join(shipped, `frame-${String(frame).padStart(5, '0')}.png`)).rgb;

test('the stills, a film frame and the credits at Esc show the changes', () => {
  const page = still('page-1.png'), photo = still('photo-4.png');
  assert.ok(difference(page, shippedFrame(PageFrame), HeadingRows) > 4, 'the still of page 1 shows the new heading');
  assert.ok(difference(page, shippedFrame(PageFrame), [200, 400]) === 0, 'page 1 is as it was below the heading');
  assert.ok(difference(photo, shippedFrame(PhotoFrame), PhotoRows) > 4, 'the still of photo 4 shows the new photo');
  assert.ok(difference(photo, shippedFrame(PhotoFrame), CaptionRows) > 4, 'the still of photo 4 shows the new caption');

  // film frame 100 is show frame 82 (the pause at the end of loading is 18 film frames): page 1, open
  const film = execFileSync('ffmpeg', ['-v', 'error', '-i', join(out, 'invitation.mp4'), '-vf',
    'fps=60,select=eq(n\\,100),scale=640:480:flags=neighbor', '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
  { maxBuffer: 1 << 24 });
  assert.ok(difference(film, page, HeadingRows) < 4, 'the film shows the heading of the still');

  const credits = execFileSync(join(work, 'usr/bin/lantern-capture'), ['--root', out, '--frames', '40'], { encoding: 'utf8' });
  assert.equal(credits, Credits.join('\n') + '\n');
});

test('the site in Chromium: its title, page text, caption 4 on the canvas and the credits', async () => {
  const single = readFileSync(join(out, 'site/invitation.html'), 'utf8');
  assert.ok(single.includes(`<title>${Title}</title>`), 'the one-file invitation has the title too');
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const server = await serve(join(out, 'site'));
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    assert.equal(await page.title(), Title);
    const text = await page.textContent('body');
    for (const words of [Heading, Caption]) assert.ok(text.includes(words), `the page text holds '${words}'`);

    await page.waitForSelector('#prompt:not([hidden])');
    const frames = () => page.evaluate(() => window.lantern.frames);
    const until = at => page.waitForFunction(at => window.lantern.frames >= at, at, { polling: 'raf' });
    const tap = async (key, at) => {
      await until(at);
      await page.keyboard.down(key);
      await until(await frames() + 3);
      await page.keyboard.up(key);
    };
    await page.keyboard.press('Space');  // starts the show, unseen by it
    await tap('F3', 160);
    for (const at of [200, 240, 280]) await tap('ArrowRight', at);
    await until(330);
    const canvas = await page.evaluate(() => {
      const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
      return Array.from(pixels.filter((_, k) => k % 4 !== 3));
    });
    const expected = still('photo-4.png'), shown = Buffer.from(canvas);
    for (const [first, last] of [[0, ArrowBand.y - 1], [ArrowBand.end, 479]])
      assert.equal(difference(shown, expected, [first, last]), 0, `the canvas rows ${first} to ${last}: the still of photo 4`);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.lantern.ended);
    assert.equal(await page.innerText('#end'), Credits.join('\n'));
  } finally {
    await context.close();
    await server.close();
  }
});
