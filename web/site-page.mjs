// Writes the site's index.html from web/index.html: the invitation's twelve pages and nine captions as text in
// the page (for screen readers, search and translation), the link preview's tags and picture, and the sizes of
// the files the loading bar counts. Run by scripts/build-web.sh once the site's other files are in place.
//
//   node web/site-page.mjs --host BUILD --data DATA --site SITE [--url ADDRESS]
// The pages come from DATA's INVITE.PAK, the captions from the host build's caption table (the ones the site's
// program is built with), the preview picture from the host build's lantern-capture: the main page with page 1.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync, copyFileSync }
  from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

const Counted = ['lantern.wasm', 'lantern.data', 'chiptune3/libopenmpt.worklet.js'];
const MainPageFrame = 150;  // the main page settled, the text window open at page 1
const PreviewImage = 'preview.png';

// A fault is one line, as the build's other steps give it.
function stop(line) {
  console.error(`build-web: ${line}`);
  process.exit(1);
}

const { values: options } = parseArgs({ options: {
  host: { type: 'string' }, data: { type: 'string' }, site: { type: 'string' }, url: { type: 'string' },
} });
for (const name of ['host', 'data', 'site'])
  if (!options[name]) stop(`site-page.mjs needs --${name}`);
if (options.url && !/^https?:$/.test(addressOf(options.url)?.protocol))
  stop(`--url ${options.url} is not an address (https://host/folder/)`);

function addressOf(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const work = mkdtempSync(join(tmpdir(), 'lantern-site-'));
const tool = name => join(options.host, name);

// A name in DATA, matched without regard to letter case as the program matches it.
function dataFile(name) {
  const found = readdirSync(options.data).find(entry => entry.toLowerCase() === name.toLowerCase());
  if (!found) throw new Error(`no ${name} in ${options.data}`);
  return join(options.data, found);
}

function unpackText(pak) {
  const out = join(work, 'text.txt');
  execFileSync(tool('lantern-unpack'), ['--text', pak, out]);
  return readFileSync(out, 'utf8');
}

// The caption table holds each caption as C string literals of Mazovia bytes; the host's own tools turn them
// into UTF-8, so the code page is read in one place.
function captions() {
  const table = readFileSync(join(options.host, 'generated/caption_table.cpp'), 'latin1');
  const entries = [...table.matchAll(/^\s*\{((?:\s*"(?:[^"\\]|\\.)*")+)\s*,\s*-?\d+\s*,\s*-?\d+\s*\},?$/gm)];
  if (entries.length === 0) throw new Error(`no captions found in ${options.host}/generated/caption_table.cpp`);
  const bytes = entries.map(([, literals]) => Buffer.from(
    [...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map(([, body]) => body.replace(/\\(x[0-9A-Fa-f]{1,2}|.)/g,
      (_, escape) => (escape[0] === 'x' ? String.fromCharCode(parseInt(escape.slice(1), 16)) : escape))).join(''),
    'latin1'));
  const raw = join(work, 'captions.raw'), pak = join(work, 'captions.pak');
  writeFileSync(raw, Buffer.concat(bytes.map(line => Buffer.concat([line, Buffer.from('\n')]))));
  execFileSync(tool('lantern-pack'), ['--raw', '-q', raw, pak]);
  return unpackText(pak).split('\f')[0].split('\n').slice(0, bytes.length);
}

// False when the show cannot start on this DATA: the site then says so to its visitors, and the link has no picture.
function previewImage() {
  symlinkSync(options.data, join(work, 'DATA'));
  try {
    execFileSync(tool('lantern-capture'), ['--root', work, '--frames', `${MainPageFrame}`, '--png',
      `${MainPageFrame}`, '--out', join(work, 'frames')], { stdio: 'ignore' });
    copyFileSync(join(work, 'frames', `frame-${String(MainPageFrame).padStart(5, '0')}.png`),
      join(options.site, PreviewImage));
    return true;
  } catch {
    console.error('build-web: warning: the show does not start on this DATA, so the link has no preview picture');
    return false;
  }
}

const escape = text => text.replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// Page 1's first lines, the spaced-out letters of a heading closed up ("Z A P R O S Z E N I E").
function description(page) {
  const lines = page.split('\n').map(line => line.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, ''))
    .filter(line => /\p{L}/u.test(line)).slice(0, 3)
    .map(line => line.replace(/(?<=^|\s)(\p{L}) (?=\p{L}(\s|$))/gu, '$1').replace(/\s+/g, ' '));
  return lines.join(' · ');
}

try {
  const pages = unpackText(dataFile('INVITE.PAK')).split('\f');
  const title = "lANtERn'99 iNViTAtiOn";
  const image = options.url ? new URL(PreviewImage, options.url.replace(/\/?$/, '/')).href : PreviewImage;
  const pictured = previewImage();
  const preview = [
    ['name', 'description', description(pages[0])],
    ['property', 'og:type', 'website'], ['property', 'og:title', title],
    ['property', 'og:description', description(pages[0])],
    ...(pictured ? [['property', 'og:image', image], ['property', 'og:image:width', '640'],
      ['property', 'og:image:height', '480'], ['name', 'twitter:card', 'summary_large_image']] : []),
  ].map(([kind, name, content]) => `<meta ${kind}="${name}" content="${escape(content)}">`).join('\n');
  const text = [
    '<section class="hidden-text" aria-label="Treść zaproszenia">',
    ...pages.map((page, i) => `<h2>Strona ${i + 1} z ${pages.length}</h2>
<pre>${escape(page.replace(/^\n+|\s+$/g, ''))}</pre>`),
    '<h2>Dojazd</h2>',
    '<ol>', ...captions().map(caption => `<li>${escape(caption)}</li>`), '</ol>',
    '</section>',
  ].join('\n');
  const sizes = Object.fromEntries(Counted.map(name => [name, statSync(join(options.site, name)).size]));
  const page = readFileSync(new URL('index.html', import.meta.url), 'utf8')
    .replace('<!-- link preview -->', () => preview)
    .replace('<!-- page text -->', () => `${text}\n<script type="application/json" id="sizes">${
      JSON.stringify(sizes)}</script>`);
  writeFileSync(join(options.site, 'index.html'), page);
} catch (error) {
  console.error(`build-web: ${error.message.split('\n')[0]}`);
  process.exitCode = 1;
} finally {
  rmSync(work, { recursive: true, force: true });
}
