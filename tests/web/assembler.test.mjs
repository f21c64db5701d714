// The site assembler: the page's text and DATA's packing as the page reads them, and a maker's own invitation
// made into a site by lantern-site from its DATA alone (own captions, own title), shown in Chromium as
// lantern-capture shows the same DATA. Needs the desktop build with its player (build/web-player).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { packData, readCaptions, readSiteText, sitePage } from '../../web/site-page.mjs';
import { readPngRgb } from './png.mjs';
import { openServed } from './served-page.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(root, process.env.BUILD_DIR ?? 'build');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

// F3 and three Rights once the main page has settled: frame 330 is the settled tour at photo 4.
const CaptureKeys = 'F3@160-163,Right@200-202,Right@240-242,Right@280-282';
const PhotoFrame = 330;
const ArrowBand = { y: 206, end: 215 };  // the arrows pulse: not compared

let work, browser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'lantern-assembler-'));
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test('lantern.data as lantern-data.js lays it out in the show\'s file system', () => {
  const files = [
    { path: 'DATA/INVITE.PAK', bytes: Uint8Array.from([1, 2, 3]) },
    { path: 'DATA/GFX/LTN.PAK', bytes: new Uint8Array(0) },
    { path: 'DATA/MUSIC/LANTERN_.XM', bytes: new TextEncoder().encode('Zażółć') },
  ];
  const packed = packData(files);
  const made = { folders: [], files: new Map() };
  const Module = {
    getPreloadedPackage: name => (assert.equal(name, 'lantern.data'), packed.buffer),
    FS_createPath: (parent, path) => made.folders.push(`${parent}${path}`),
    FS_createDataFile: (folder, name, data) => made.files.set(`${folder}/${name}`, [...data]),
  };
  vm.runInNewContext(readFileSync(join(root, 'web/lantern-data.js'), 'utf8'), { Module, TextDecoder });
  for (const run of Module.preRun) run();
  assert.deepEqual(made.folders, ['/DATA', '/DATA/GFX', '/DATA/MUSIC']);
  assert.deepEqual([...made.files], files.map(({ path, bytes }) => [`/${path}`, [...bytes]]));
});

test('the page\'s title, description, text and captions from DATA\'s files, escaped', () => {
  assert.deepEqual(readSiteText('\uFEFF# a comment\ntitle:  Nasza <impreza> & co \r\n\ndescription: Zapraszamy!\n'),
    { title: 'Nasza <impreza> & co', description: 'Zapraszamy!' });
  assert.deepEqual(readSiteText('title: Tylko tytuł\n'), { title: 'Tylko tytuł' });
  assert.deepEqual(readCaptions('150,350 | Patrząc na prawo...\n# not a caption\n| przez główne | wyjście.\n'),
    ['Patrząc na prawo...', 'przez główne | wyjście.']);

  const template = '<title>x</title>\n<!-- link preview -->\n<p id="title" aria-hidden="true">x</p>\n<!-- page text -->';
  const pages = ['\n  Z A P R O S Z E N I E\n\nNa komputerowe party\n', 'strona 2'];
  const made = site => sitePage({ template, pages, captions: ['a < b'], site, sizes: { 'lantern.wasm': 1 }, image: null });
  const own = made({ title: 'Nasza <impreza> & co' });
  assert.match(own, /<title>Nasza &lt;impreza&gt; &amp; co<\/title>/);
  assert.match(own, /<p id="title" aria-hidden="true">Nasza &lt;impreza&gt; &amp; co<\/p>/);
  assert.match(own, /<meta property="og:title" content="Nasza &lt;impreza&gt; &amp; co">/);
  assert.match(own, /<meta name="description" content="ZAPROSZENIE · Na komputerowe party">/);
  assert.match(own, /<li>a &lt; b<\/li>/);
  assert.doesNotMatch(own, /og:image/, 'no picture for a show that does not start');
  assert.match(made({ title: 'W'.repeat(100) }), /<p id="title" aria-hidden="true" style="font-size: 26px;/,
    'a long title set smaller, so that it stays above the loading bar');
  assert.doesNotMatch(own, /<p id="title"[^>]*style/, 'a title of a few words at the page\'s size');
  assert.doesNotMatch(own, /<img/, 'the name on the start screen when there is no start picture');
  const pictured = sitePage({ template, pages, captions: [], sizes: {}, image: null, start: 'start.jpg' });
  assert.match(pictured,
    /<img id="start-picture" src="start.jpg" width="640" height="480"[^>]*>\n<p id="title"[^>]* hidden>/,
    'the start picture in the name\'s place, the name kept in the page');
  const defaults = made({});
  assert.match(defaults, /<title>lANtERn'99 iNViTAtiOn<\/title>/);
  assert.match(made({ description: 'Zapraszamy!' }), /<meta property="og:description" content="Zapraszamy!">/);
});

test('a maker\'s own DATA made into a site without a compiler: its title, captions and caption 4 on the canvas',
  async () => {
    // The build's DATA with caption 4 moved and reworded and a title of its own, as lantern-pack writes them.
    const folder = join(work, 'invitation');
    mkdirSync(folder);
    cpSync(join(build, 'DATA'), join(folder, 'DATA'), { recursive: true });
    const captions = readFileSync(join(build, 'DATA/CAPTIONS.TXT'), 'utf8').split('\n');
    captions[3] = '20,380 | Tu skręcacie w prawo, pod wiaduktem.';
    writeFileSync(join(work, 'captions.txt'), captions.join('\n'));
    writeFileSync(join(work, 'site.txt'), 'title: Impreza w Żółwinie\n');
    execFileSync(join(build, 'lantern-pack'), ['--captions', join(work, 'captions.txt'), join(folder, 'DATA/CAPTIONS.TXT')]);
    execFileSync(join(build, 'lantern-pack'), ['--site', join(work, 'site.txt'), join(folder, 'DATA/SITE.TXT')]);
    const site = join(work, 'site');
    execFileSync(join(build, 'lantern-site'), ['--data', join(folder, 'DATA'), '--out', site], { stdio: 'ignore' });
    execFileSync(join(build, 'lantern-capture'), ['--root', folder, '--keys', CaptureKeys, '--frames', `${PhotoFrame}`,
      '--png', `${PhotoFrame}`, '--out', join(work, 'frames')], { stdio: 'ignore' });
    const expected = readPngRgb(join(work, 'frames', `frame-${String(PhotoFrame).padStart(5, '0')}.png`));

    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
    const { page, errors, close } = await openServed(browser, site);
    try {
      assert.equal(await page.title(), 'Impreza w Żółwinie');
      assert.equal(await page.getAttribute('meta[property="og:title"]', 'content'), 'Impreza w Żółwinie');
      assert.equal(await page.textContent('#title'), 'Impreza w Żółwinie');
      assert.ok((await page.textContent('.hidden-text')).includes('Tu skręcacie w prawo, pod wiaduktem.'));
      await page.waitForSelector('#prompt:not([hidden])');
      await page.mouse.click(600, 500);
      const frames = (count, at) => page.evaluate(([count, at]) => new Promise(done => {
        const target = at ?? window.lantern.frames + count;
        const poll = () => (window.lantern.frames >= target ? done() : requestAnimationFrame(poll));
        poll();
      }), [count ?? null, at ?? null]);
      const hold = async (key, count) => {
        await page.keyboard.down(key);
        await frames(count);
        await page.keyboard.up(key);
      };
      await frames(null, 160);
      await hold('F3', 4);
      await frames(36);
      for (let i = 0; i < 3; ++i) {
        await hold('ArrowRight', 3);
        await frames(36);
      }
      const rgb = await page.evaluate(() => {
        const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
        return Array.from({ length: 640 * 480 * 3 }, (_, i) => pixels[Math.floor(i / 3) * 4 + (i % 3)]);
      });
      const rows = (image, from, to) => Buffer.from(image.slice(from * 640 * 3, to * 640 * 3));
      for (const [from, to] of [[0, ArrowBand.y], [ArrowBand.end, 480]])
        assert.ok(rows(rgb, from, to).equals(rows(expected.rgb, from, to)), `rows ${from} to ${to} as captured`);
      assert.equal(await page.title(), 'Impreza w Żółwinie', 'the running show keeps the site\'s title');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
