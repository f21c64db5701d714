// The site of an invitation, as data: its index.html from web/index.html (the twelve pages and nine captions as
// text in the page, for screen readers, search and translation; the title, the description and the link
// preview's tags; the sizes of the files the loading bar counts) and lantern.data, the DATA folder packed for the
// show. Plain ES module with no file or process access, so a page can use it as well as lantern-site.mjs.

// What the loading bar counts, and the picture a shared link shows.
export const Counted = ['lantern.wasm', 'lantern-simd.wasm', 'lantern.data', 'chiptune3/libopenmpt.worklet.js'];
export const PreviewImage = 'preview.png';
export const StartImage = 'start.jpg';
export const StartQuality = 70;  // a fifth of the first frame's PNG: with the page's own files, 46 kB
export const DefaultTitle = "lANtERn'99 iNViTAtiOn";
// The prebuilt player's files a site holds as they are.
export const PlayerFiles = ['page.js', 'pacing.js', 'layout.js', 'touch.js', 'reading.js', 'lantern.js',
  'lantern.wasm', 'lantern-simd.wasm', 'lantern-data.js', 'chiptune3/chiptune3.js',
  'chiptune3/chiptune3.worklet.js', 'chiptune3/libopenmpt.worklet.js'];

// lantern.data: a 4-byte little-endian length, that many bytes of a UTF-8 JSON list of [path, size] pairs, then
// the files' bytes one after another in that order. lantern-data.js lays them out for the show before it starts.
export function packData(files) {
  const index = new TextEncoder().encode(JSON.stringify(files.map(({ path, bytes }) => [path, bytes.length])));
  const total = 4 + index.length + files.reduce((sum, { bytes }) => sum + bytes.length, 0);
  const out = new Uint8Array(total);
  new DataView(out.buffer).setUint32(0, index.length, true);
  out.set(index, 4);
  let at = 4 + index.length;
  for (const { bytes } of files) {
    out.set(bytes, at);
    at += bytes.length;
  }
  return out;
}

// The lines of a checked UTF-8 file of DATA ('#' lines and blank lines left out), a BOM ignored.
const lines = text => text.replace(/^\uFEFF/, '').split(/\r?\n/).filter(line => line.trim() !== '' && line[0] !== '#');

// SITE.TXT, as lantern-pack --site writes it: "title: ..." and "description: ..." lines, each optional.
export function readSiteText(text) {
  const site = {};
  for (const line of lines(text)) {
    const [, key, value] = line.match(/^(title|description):\s*(.*?)\s*$/) ?? [];
    if (key) site[key] = value;
  }
  return site;
}

// CAPTIONS.TXT (or the source it is made from): the text of each "x,y | text" or "| text" line.
export function readCaptions(text) {
  return lines(text).map(line => line.slice(line.indexOf('| ') + 2));
}

const escape = text => text.replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// Page 1's first lines, the spaced-out letters of a heading closed up ("Z A P R O S Z E N I E").
export function describePage(page) {
  const found = page.split('\n').map(line => line.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, ''))
    .filter(line => /\p{L}/u.test(line)).slice(0, 3)
    .map(line => line.replace(/(?<=^|\s)(\p{L}) (?=\p{L}(\s|$))/gu, '$1').replace(/\s+/g, ' '));
  return found.join(' · ');
}

// The start screen's name stands in the picture between its upper part and the loading bar, room for some four
// lines at the page's 40 pixels: a longer title is set smaller, so that it never runs under the bar.
const TitleRoom = 70000;  // characters times the square of the type size that fill it, at the widest letters
function titleStyle(title) {
  const size = Math.floor(Math.sqrt(TitleRoom / [...title].length));
  return size >= 40 ? '' : ` style="font-size: ${size}px; overflow-wrap: anywhere"`;
}

// index.html from the template: pages (the text's twelve, UTF-8), captions (nine texts), site (title and
// description, each optional), sizes (of the Counted files), image (the preview's address, or null when the
// show cannot start on this DATA), url (the site's address, when known) and start (the start picture's
// address, if there is one: it then stands in the name's place until the show draws the same picture).
export function sitePage({ template, pages, captions, site = {}, sizes, image, url, start }) {
  const title = site.title || DefaultTitle;
  const description = site.description || describePage(pages[0] ?? '');
  const preview = [
    ['name', 'description', description],
    ['property', 'og:type', 'website'], ['property', 'og:title', title],
    ['property', 'og:description', description],
    ...(url ? [['property', 'og:url', url]] : []),
    ...(image ? [['property', 'og:image', image], ['property', 'og:image:width', '1200'],
      ['property', 'og:image:height', '630'], ['name', 'twitter:card', 'summary_large_image']] : []),
  ].map(([kind, name, content]) => `<meta ${kind}="${name}" content="${escape(content)}">`).join('\n');
  const startPicture = start
    ? `<img id="start-picture" src="${escape(start)}" width="640" height="480" alt="" fetchpriority="high">\n` : '';
  const text = [
    '<section class="hidden-text" aria-label="Treść zaproszenia">',
    ...pages.map((page, i) => `<h2>Strona ${i + 1} z ${pages.length}</h2>
<pre>${escape(page.replace(/^\n+|\s+$/g, ''))}</pre>`),
    '<h2>Dojazd</h2>',
    '<ol>', ...captions.map(caption => `<li>${escape(caption)}</li>`), '</ol>',
    '</section>',
  ].join('\n');
  return template
    .replace(/<title>[^<]*<\/title>/, () => `<title>${escape(title)}</title>`)
    .replace(/<p id="title"([^>]*)>[^<]*<\/p>/, (_, attributes) =>
      `${startPicture}<p id="title"${attributes}${titleStyle(title)}${start ? ' hidden' : ''}>${escape(title)}</p>`)
    .replace('<!-- link preview -->', () => preview)
    .replace('<!-- page text -->', () => `${text}\n<script type="application/json" id="sizes">${
      JSON.stringify(sizes)}</script>`);
}
