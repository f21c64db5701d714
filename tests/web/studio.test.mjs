// The studio (studio.html) in Chromium: the maker's edits checked by the same code lantern-make runs, with the
// same messages, and kept in the browser's storage. Needs the site (scripts/build-web.sh) and the desktop build.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { deflateSync } from 'node:zlib';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPngRgb } from './png.mjs';
import { serve } from './server.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(root, process.env.BUILD_DIR ?? 'build');
const site = join(root, 'build-web/site');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');
const sampleText = readFileSync(join(root, 'assets/text/invite.txt'), 'utf8');

let work, browser, server;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'lantern-studio-'));
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  server = await serve(site);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

async function openStudio(device = { viewport: { width: 1280, height: 800 } }) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  page.on('request', request => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith(`blob:${server.url}`)) errors.push(`fetched ${url}`);
  });
  await page.goto(`${server.url}studio.html`);
  await page.waitForSelector('body[data-ready]');
  return { page, errors, close: () => context.close() };
}

// A file of the folder as the studio keeps it in IndexedDB, once a change has had time to be written.
async function keptBytes(page, path) {
  await page.waitForTimeout(300);
  return Buffer.from(await page.evaluate(path => new Promise((resolve, reject) => {
    const open = indexedDB.open('lantern-studio');
    open.onsuccess = () => {
      const get = open.result.transaction('work').objectStore('work').get('current');
      get.onsuccess = () => resolve([...get.result.files[path]]);
      get.onerror = () => reject(get.error);
    };
  }), path));
}

const keptFile = async (page, path) => (await keptBytes(page, path)).toString('utf8');

// What lantern-make says of a folder file, by the tool it runs for it; the folder's own path left out.
function makersLines(path, contents, tool) {
  const folder = mkdtempSync(join(work, 'folder-'));
  mkdirSync(join(folder, 'text'), { recursive: true });
  writeFileSync(join(folder, path), contents);
  const run = spawnSync(join(build, tool[0]), [...tool.slice(1), join(folder, path), join(folder, 'out')],
    { encoding: 'utf8' });
  return run.stderr.split('\n').filter(Boolean).map(line => line.replace(`${folder}/`, ''));
}

// The sample's pictures into a folder's gfx/, without their painter's sources.
const copySamplePictures = folder => cpSync(join(root, 'assets/gfx'), join(folder, 'gfx'),
  { recursive: true, filter: f => !/\.(cpp|h|cmake|md)$/.test(f) });

// The files of a folder, by their paths inside it, in order.
const filesOf = folder => readdirSync(folder, { recursive: true, withFileTypes: true }).filter(e => e.isFile())
  .map(e => relative(folder, join(e.parentPath ?? e.path, e.name))).sort();

// What a button downloads, a zip unpacked by Debian's unzip: { path: Buffer }.
async function exported(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const zip = join(work, `${Date.now()}-${download.suggestedFilename()}`), into = `${zip}.d`;
  await download.saveAs(zip);
  execFileSync('unzip', ['-q', zip, '-d', into]);
  return Object.defineProperty(Object.fromEntries(filesOf(into).map(f => [f, readFileSync(join(into, f))])),
    'zip', { value: zip });
}

const problemLines = page => page.$$eval('#page-problems li button', items => items.map(i => i.textContent));

test("the text's mistakes, as the maker types them, with lantern-pack's messages beside their lines", async () => {
  const { page, errors, close } = await openStudio();
  const mistakes = [
    ['a long line', 'x'.repeat(85)],
    ['a missing character and blank cells', 'Cena: 20 € {za} Ćmę'],
    ['a tab', 'a\tb'],
  ];
  const original = await page.inputValue('#page-text');
  assert.equal(original, sampleText.split('\f')[0]);
  for (const [name, line] of mistakes) {
    await page.fill('#page-text', `${line}\n${original}`);
    const expected = makersLines('text/invite.txt', `${line}\n${sampleText}`, ['lantern-pack']);
    assert.ok(expected.length > 0, name);
    assert.deepEqual(await problemLines(page), expected, name);
    const notes = await page.$$eval('#page-notes div', divs => divs.map(d => d.title));
    assert.deepEqual(notes, [expected.join('\n')], `${name}: one note beside line 1`);
  }
  await page.fill('#page-text', original);
  assert.deepEqual(await problemLines(page), []);
  assert.deepEqual(errors, []);
  await close();
});

test("the credits' mistakes with lantern-credits' messages, each beside its line", async () => {
  const { page, errors, close } = await openStudio();
  await page.click('#tab-credits');
  const sample = readFileSync(join(root, 'assets/text/credits.txt'), 'utf8').split('\n');
  const mistakes = [
    ['a long line', 2, 'Muzyka: ' + 'la'.repeat(40)],
    ['a missing character', 3, 'Muzyka: Żółw 🎉 €'],
  ];
  for (const [name, line, text] of mistakes) {
    await page.fill(`#credits li:nth-child(${line}) input`, text);
    const lines = [...sample];
    lines[line - 1] = text;
    const expected = makersLines('text/credits.txt', lines.join('\n'), ['lantern-credits']);
    assert.ok(expected.length > 0, name);
    assert.deepEqual(await page.$$eval('#credit-problems li', items => items.map(i => i.textContent)), expected, name);
    assert.equal(await page.textContent(`#credit-note-${line}`),
      expected.map(e => e.replace(/^[^:]*:\d+:/, '')).join(' · '), `${name}: beside line ${line}`);
    await page.fill(`#credits li:nth-child(${line}) input`, sample[line - 1]);
  }
  assert.deepEqual(await page.$$eval('#credit-problems li', items => items.length), 0);
  assert.deepEqual(errors, []);
  await close();
});

test("the captions' mistakes with lantern-pack's messages, beside the caption they are about", async () => {
  const { page, errors, close } = await openStudio();
  await page.click('#tab-captions');
  const sample = readFileSync(join(root, 'assets/text/captions.txt'), 'utf8');
  const lines = sample.split('\n');
  const captionLine = n => lines.findIndex(l => /^\d+,\d+ \|/.test(l)) + n - 1;
  const mistakes = [
    ['a caption off the screen', 4, { x: '600' }, '600,350'],
    ['a caption over the panel', 6, { y: '450' }, '310,450'],
  ];
  for (const [name, n, fields, place] of mistakes) {
    for (const [field, value] of Object.entries(fields))
      await page.fill(`#captions li:nth-child(${n}) input[aria-label="Podpis ${n}: ${field}"]`, value);
    const edited = [...lines];
    edited[captionLine(n)] = edited[captionLine(n)].replace(/^\d+,\d+/, place);
    const expected = makersLines('text/captions.txt', edited.join('\n'), ['lantern-pack', '--captions']);
    assert.ok(expected.some(line => line.includes(': error: ')), name);
    assert.deepEqual(await page.$$eval('#caption-problems li', items => items.map(i => i.textContent)), expected, name);
    assert.equal(await page.textContent(`#caption-note-${n}`),
      expected.map(e => e.replace(/^[^:]*:\d+:/, '')).join(' · '));
    assert.equal(await keptFile(page, 'text/captions.txt'), edited.join('\n'), `${name}: the line written`);
    await page.fill(`#captions li:nth-child(${n}) input[aria-label="Podpis ${n}: ${Object.keys(fields)[0]}"]`,
      lines[captionLine(n)].match(/^(\d+),(\d+)/)[Object.keys(fields)[0] === 'x' ? 1 : 2]);
  }
  assert.equal(await keptFile(page, 'text/captions.txt'), sample);

  // A folder with a tenth caption, chosen as a folder: the tenth is shown with its error, and can go.
  const folder = join(work, 'ten-captions');
  cpSync(join(root, 'assets/text'), join(folder, 'text'), { recursive: true });
  copySamplePictures(folder);
  const ten = `${sample}| Dziesiąty podpis\n`;
  writeFileSync(join(folder, 'text/captions.txt'), ten);
  await page.setInputFiles('#open-folder', folder);
  await page.waitForFunction(() => document.querySelectorAll('#captions li').length === 10);
  const expected = makersLines('text/captions.txt', ten, ['lantern-pack', '--captions']);
  assert.ok(expected.some(line => line.includes('caption 10')), expected.join('\n'));
  assert.deepEqual(await page.$$eval('#caption-problems li', items => items.map(i => i.textContent)), expected);
  assert.ok((await page.textContent('#caption-note-10')).includes('caption 10'));
  await page.click('button[aria-label^="Usuń podpis 10"]');
  assert.equal(await keptFile(page, 'text/captions.txt'), sample);
  assert.deepEqual(await page.$$eval('#caption-problems li', items => items.length), 0);
  assert.deepEqual(errors, []);
  await close();
});

// An XM that loads and plays nothing: one empty pattern, no instruments.
function quietModule() {
  const head = Buffer.alloc(80);
  head.write('Extended Module: quiet', 0, 'latin1');
  head[37] = 0x1A;
  head.write('lantern test'.padEnd(20), 38, 'latin1');
  head.writeUInt16LE(0x0104, 58);  // version
  head.writeUInt32LE(276, 60);  // header size
  [1, 0, 2, 1, 0, 1, 6, 125].forEach((value, k) => head.writeUInt16LE(value, 64 + 2 * k));  // orders ... tempo
  const pattern = Buffer.alloc(9);
  pattern.writeUInt32LE(9, 0);
  pattern.writeUInt16LE(64, 5);  // rows
  return Buffer.concat([head, Buffer.alloc(256), pattern]);
}

test("a module with lantern-own-module's lines and summary: silent, cut inside its header or samples, whole",
  async () => {
  const { page, errors, close } = await openStudio();
  await page.click('#tab-music');
  const module = readFileSync(join(build, 'DATA/MUSIC/LANTERN_.XM'));
  const folder = mkdtempSync(join(work, 'music-'));
  mkdirSync(join(folder, 'music'));
  const headerEnd = 60 + module.readUInt32LE(60);  // an XM's header: 60 bytes, then as long as it says
  const modules = [['quiet.xm', quietModule()], ['header.xm', module.subarray(0, headerEnd - 16)],
    ['orders.xm', module.subarray(0, headerEnd)], ['cut.xm', module.subarray(0, Math.floor(module.length * 0.9))],
    ['mine.xm', module]];
  for (const [name, bytes] of modules) {
    writeFileSync(join(folder, 'music', name), bytes);
    const run = spawnSync(join(build, 'lantern-own-module'), [`music/${name}`, join(folder, 'out.xm')],
      { cwd: folder, encoding: 'utf8' });
    await page.setInputFiles('#music-file', join(folder, 'music', name));
    await page.waitForFunction(name => document.getElementById('music-name').textContent === name, name);
    await page.waitForFunction(() => document.querySelector('#music-problems li') ||
      document.getElementById('music-summary').textContent);
    assert.deepEqual(await page.$$eval('#music-problems li', items => items.map(i => i.textContent)),
      run.stderr.split('\n').filter(Boolean), name);
    assert.equal(await page.textContent('#music-summary'), run.stdout.trim(), name);
  }
  assert.ok((await keptFile(page, 'music/mine.xm')).length > 0);
  await page.click('#music-play');
  await page.click('#music-stop');
  assert.deepEqual(errors, []);
  await close();
});

// A near miss, one too many, a wrong size, partly transparent pixels; then a JPEG.
test("a folder's pictures with lantern-make's and lantern-pack's lines, and a JPEG taken", async () => {
  const { page, errors, close } = await openStudio();
  const folder = join(work, 'pictures');
  cpSync(join(root, 'assets/text'), join(folder, 'text'), { recursive: true });
  copySamplePictures(folder);
  writeFileSync(join(folder, 'gfx/PHT2.png'), gradientPng(400, 300));
  writeFileSync(join(folder, 'gfx/PHT3.png'), gradientPng(320, 173, true));
  renameSync(join(folder, 'gfx/PHT4.png'), join(folder, 'gfx/pht4.png'));
  writeFileSync(join(folder, 'gfx/PHT10.png'), gradientPng(320, 173));
  await page.setInputFiles('#open-folder', folder);
  await page.click('#tab-pictures');
  // The folder's own lines, as lantern-make prints them before it packs anything.
  const make = spawnSync(join(build, 'lantern-make'), [folder, '--no-film', '--no-site'], { encoding: 'utf8' });
  const folderLines = make.stderr.split('\n').filter(line => line.startsWith(`${folder}/gfx/`))
    .map(line => line.replace(`${folder}/`, ''));
  assert.equal(folderLines.length, 2, make.stderr);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Otwarto'));
  assert.deepEqual(await page.$$eval('#folder-problems li', items => items.map(i => i.textContent)), folderLines);
  for (const name of ['PHT2', 'PHT3']) {
    const expected = spawnSync(join(build, 'lantern-pack'), ['--quiet', '--size', '320x173', `gfx/${name}.png`,
      join(work, 'out.pak')], { cwd: folder, encoding: 'utf8' }).stderr.split('\n').filter(Boolean);
    assert.ok(expected.length > 0, name);
    await page.waitForFunction(name => document.querySelector(`#picture-${name} .problems li`), name);
    assert.deepEqual(await page.$$eval(`#picture-${name} .problems li`, items => items.map(i => i.textContent)),
      expected);
  }
  // A JPEG of the right size, made by the browser: taken at once, kept as a PNG, packed.
  const jpeg = Buffer.from(await page.evaluate(async () => {
    const canvas = new OffscreenCanvas(320, 173);
    const context = canvas.getContext('2d');
    context.fillStyle = '#3060a0';
    context.fillRect(0, 0, 320, 173);
    return [...new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg' })).arrayBuffer())];
  }));
  await page.setInputFiles('#picture-PHT5 input[type=file]',
    { name: 'zdjęcie.jpg', mimeType: 'image/jpeg', buffer: jpeg });
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('PHT5'));
  assert.equal(await page.$('#fit-dialog[open]'), null);
  assert.ok((await page.textContent('#picture-PHT5 .packed')).includes('kB'));
  assert.ok((await keptBytes(page, 'gfx/PHT5.png')).subarray(0, 8).equals(Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')));
  assert.deepEqual(errors, []);
  await close();
});

// 16-bit photos packed as lantern-pack packs them too.
test("the sample's DATA made in the page is the build's; the folder's zip and an old DATA open again", async () => {
  const { page, errors, close } = await openStudio();
  await page.click('#tab-export');
  const data = await exported(page, '#export-data');
  assert.deepEqual(Object.keys(data), filesOf(join(build, 'DATA')).map(f => `DATA/${f}`));
  for (const [path, bytes] of Object.entries(data)) assert.ok(bytes.equals(readFileSync(join(build, path))), path);

  const folder = await exported(page, '#export-folder');
  const sample = JSON.parse(readFileSync(join(site, 'studio/sample/files.json'), 'utf8'));
  assert.deepEqual(Object.keys(folder), sample);
  for (const path of sample) assert.ok(folder[path].equals(readFileSync(join(root, 'assets', path))), path);
  // Changed, then the zip opened: the folder as it was saved.
  await page.click('#tab-credits');
  await page.fill('#credits li:nth-child(1) input', 'Zmienione');
  await page.setInputFiles('#open-zip', folder.zip);
  await page.waitForFunction(() => document.querySelector('#credits li input').value !== 'Zmienione');
  assert.equal(await keptFile(page, 'text/credits.txt'), folder['text/credits.txt'].toString());

  // An old DATA folder (no captions, no site's lines), unpacked in the page: it packs back to itself, and the
  // captions it lacks are the ones the show has built in.
  const old = join(work, 'old/DATA');
  cpSync(join(build, 'DATA'), old, { recursive: true, filter: f => !/(CAPTIONS|SITE)\.TXT$/.test(f) });
  await page.setInputFiles('#open-data', old);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('DATA'));
  await page.click('#tab-export');
  const again = await exported(page, '#export-data');
  assert.deepEqual(Object.keys(again), Object.keys(data).filter(f => !f.endsWith('SITE.TXT')));
  for (const [path, bytes] of Object.entries(again)) assert.ok(bytes.equals(data[path]), `${path} from the old DATA`);

  // Photos of 16 bits a channel, with and without alpha: packed as lantern-pack packs them.
  const deep = join(work, 'deep');
  cpSync(join(root, 'assets/text'), join(deep, 'text'), { recursive: true });
  copySamplePictures(deep);
  writeFileSync(join(deep, 'gfx/PHT6.png'), gradientPng(320, 173, false, 16));
  writeFileSync(join(deep, 'gfx/PHT7.png'), gradientPng(320, 173, true, 16));
  await page.setInputFiles('#open-folder', deep);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Otwarto'));
  await page.click('#tab-export');
  const packed = await exported(page, '#export-data');
  for (const name of ['PHT6', 'PHT7']) {
    execFileSync(join(build, 'lantern-pack'), ['--quiet', '--size', '320x173', join(deep, `gfx/${name}.png`),
      join(deep, `${name}.PAK`)], { stdio: 'ignore' });
    assert.ok(packed[`DATA/GFX/${name}.PAK`].equals(readFileSync(join(deep, `${name}.PAK`))), `${name}, 16 bits`);
  }
  assert.deepEqual(errors, []);
  await close();
});

test('a page typed into is kept in the folder file and comes back after a reload', async () => {
  const { page, errors, close } = await openStudio();
  await page.click('#page-buttons button:nth-child(3)');
  await page.click('#page-text');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('Nowa linia na stronie 3.\n');
  const pages = sampleText.split('\f');
  pages[2] = `Nowa linia na stronie 3.\n${pages[2]}`;
  assert.equal(await keptFile(page, 'text/invite.txt'), pages.join('\f'));
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.getAttribute('#page-buttons button:nth-child(3)', 'aria-pressed'), 'true');
  assert.equal(await page.inputValue('#page-text'), pages[2]);
  assert.deepEqual(errors, []);
  await close();
});

test('axe-core finds no violation on any tab, on a desktop and on a tablet held upright (touch)', async () => {
  const Tablet = { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
  for (const device of [{ viewport: { width: 1280, height: 800 } }, Tablet]) {
    const { page, errors, close } = await openStudio(device);
    await page.addScriptTag({ path: join(root, 'web/node_modules/axe-core/axe.min.js') });
    for (const tab of await page.$$eval('[role=tab]', tabs => tabs.map(t => t.id))) {
      if (device.hasTouch) await page.tap(`#${tab}`);
      else await page.click(`#${tab}`);
      assert.equal(await page.getAttribute(`#${tab}`, 'aria-selected'), 'true');
      const { violations } = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(violations.map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`), [],
        `${device.viewport.width}x${device.viewport.height}, ${tab}`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
        `${tab}: nothing wider than the screen`);
    }
    assert.deepEqual(errors, []);
    await close();
  }
});

// The canvas of a served site's show, and the frame it had reached.
async function snapshot(page) {
  const { frames, rgba } = await page.evaluate(() => {
    const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { frames: window.lantern.frames, rgba: btoa(text) };
  });
  const bytes = Buffer.from(rgba, 'base64'), rgb = Buffer.alloc(640 * 480 * 3);
  for (let i = 0; i < 640 * 480; ++i) bytes.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { frames, rgb };
}

const atFrame = (page, frame) => page.evaluate(frame => new Promise(done => {
  const poll = () => (window.lantern.frames >= frame ? done() : requestAnimationFrame(poll));
  poll();
}), frame);

// Rows of the picture but the band of the tour's arrows, which pulse.
const ArrowBand = { y: 206, end: 215 };
const withoutArrows = rgb =>
  Buffer.concat([rgb.subarray(0, ArrowBand.y * 640 * 3), rgb.subarray(ArrowBand.end * 640 * 3)]);

// A PNG of the given size, a diagonal gradient; with alpha, its left half partly transparent; 8 or 16 bits a
// channel (16: values that 8 bits cannot hold, so their rounding shows).
function gradientPng(width, height, alpha = false, depth = 8) {
  const channels = alpha ? 4 : 3, size = depth / 8, top = (1 << depth) - 1;
  const stride = 1 + width * channels * size, raw = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const values = [x * top / width, y * top / height, ((x * 7 + y * 13) * 37) % top, x < width / 2 ? top / 3 : top];
      values.slice(0, channels)
        .forEach((v, c) => raw.writeUIntBE(Math.floor(v), y * stride + 1 + (x * channels + c) * size, size));
    }
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), data])));
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width);
  header.writeUInt32BE(height, 4);
  header.set([depth, alpha ? 6 : 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
  let c = ~0;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

// lantern.data's files: a 4-byte length, a JSON list of [path, size], then the bytes.
function unpackData(bytes, into) {
  const length = bytes.readUInt32LE(0);
  let at = 4 + length;
  for (const [path, size] of JSON.parse(bytes.toString('utf8', 4, 4 + length))) {
    mkdirSync(join(into, path, '..'), { recursive: true });
    writeFileSync(join(into, path), bytes.subarray(at, at + size));
    at += size;
  }
}

// Its site shows the new page, caption, photo and title, and is lantern-make's.
test('an invitation made through the studio alone', async () => {
  const { page, errors, close } = await openStudio();
  const line = 'Nowa linia z przeglądarki!';
  await page.click('#page-text');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type(`${line}\n`);

  await page.click('#tab-captions');
  const caption = page.locator('input[aria-label^="Podpis 4: tekst"]');
  await caption.fill('');
  await caption.type('Czwarty podpis, nowy.');

  await page.click('#tab-site');
  await page.fill('#site-title', 'Nasze party 2027');

  await page.click('#tab-pictures');
  const photo = join(work, 'photo.png');
  writeFileSync(photo, gradientPng(400, 300));
  await page.setInputFiles('#picture-PHT1 input[type=file]', photo);
  await page.waitForSelector('#fit-dialog[open]');
  await page.click('#take-scale');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('PHT1'));

  await page.click('#tab-music');
  const module = join(work, 'nasza.xm');
  writeFileSync(module, readFileSync(join(build, 'DATA/MUSIC/LANTERN_.XM')));
  await page.setInputFiles('#music-file', module);
  await page.waitForFunction(() => document.getElementById('music-summary').textContent.includes('nasza.xm'));

  await page.click('#tab-export');
  const folder = await exported(page, '#export-folder');
  const data = await exported(page, '#export-data');
  await page.click('#tab-export');
  const site = await exported(page, '#export-site');
  assert.deepEqual(errors, []);
  await close();

  // The site served as it was saved, against the capture of the DATA inside it.
  const siteDir = `${site.zip}.d`, root2 = join(work, 'site-data');
  unpackData(site['lantern.data'], root2);
  const frames = join(work, 'site-frames');
  execFileSync(join(build, 'lantern-capture'), ['--root', root2, '--keys', 'F3@160,Right@220,Right@260,Right@300',
    '--frames', '340', '--png', '150,210,340', '--out', frames], { stdio: 'ignore' });
  const captured = frame => readPngRgb(join(frames, `frame-${String(frame).padStart(5, '0')}.png`)).rgb;
  const served = await serve(siteDir);
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
  const visitor = await context.newPage();
  await visitor.goto(served.url);
  assert.equal(await visitor.title(), 'Nasze party 2027');
  assert.ok((await visitor.textContent('body')).includes(line), 'the new line in the page text');
  await visitor.waitForSelector('#prompt:not([hidden])');
  await visitor.click('#screen', { force: true });
  await atFrame(visitor, 150);
  assert.ok((await snapshot(visitor)).rgb.equals(captured(150)), 'page 1 with the new line');
  await atFrame(visitor, 160);
  await visitor.keyboard.press('F3');
  await atFrame(visitor, 210);
  assert.ok(withoutArrows((await snapshot(visitor)).rgb).equals(withoutArrows(captured(210))), 'the new photo 1');
  for (const frame of [220, 260, 300]) {
    await atFrame(visitor, frame);
    await visitor.keyboard.press('ArrowRight');
  }
  await atFrame(visitor, 340);
  assert.ok(withoutArrows((await snapshot(visitor)).rgb).equals(withoutArrows(captured(340))),
    'photo 4 and its new caption');
  await context.close();
  await served.close();

  // lantern-make on the folder the studio saved: the same site, file for file, byte for byte, and the same zips.
  const made = `${folder.zip}.d`;
  execFileSync(join(build, 'lantern-make'), [made, '--no-film', '--zip'], { stdio: 'ignore' });
  const theirs = filesOf(join(made, 'out/site'));
  assert.deepEqual(Object.keys(site), theirs);
  for (const file of theirs) assert.ok(readFileSync(join(made, 'out/site', file)).equals(site[file]), file);
  for (const [zip, ours] of [['invitation.zip', folder], ['DATA.zip', data], ['site.zip', site]])
    assert.ok(readFileSync(join(made, 'out', zip)).equals(readFileSync(ours.zip)), zip);

  // lantern-make's zip of the folder opened in the studio: the invitation as it was made.
  const again = await openStudio();
  await again.page.setInputFiles('#open-zip', join(made, 'out/invitation.zip'));
  await again.page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Otwarto'));
  assert.ok((await again.page.inputValue('#page-text')).startsWith(`${line}\n`));
  assert.equal(await again.page.inputValue('#site-title'), 'Nasze party 2027');
  for (const path of Object.keys(folder).filter(path => /^(text|music)\/|PHT1/.test(path)))
    assert.ok((await keptBytes(again.page, path)).equals(folder[path]), path);
  assert.deepEqual(again.errors, []);
  await again.close();
});
