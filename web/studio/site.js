// The invitation's site made in the page as lantern-site makes it: the prebuilt player's files as they are
// (fetched from beside the studio, which stands in a site of the same player), lantern.data, index.html, the
// files for home screens and hosts and the precompressed copies by the site assembler's own functions, from the
// DATA the studio made.
import { Counted, DefaultTitle, PlayerFiles, PreviewImage, StartImage, packData, readCaptions, readSiteText,
  sitePage } from './player/site-page.js';
import { Headers, Htaccess, Icons, Nginx, keptFiles, manifest, serviceWorkerSource } from './player/site-files.js';
import { compressedCopies, concat, isCompressed } from './player/site-bytes.js';
import { loadCodec } from './codec.js';

const decoder = new TextDecoder();

// DATA's files in the order lantern-site hands them to the show: each folder's names sorted, folders in place.
function dataOrder(a, b) {
  const x = a.split('/'), y = b.split('/');
  for (let k = 0; k < Math.min(x.length, y.length); ++k) if (x[k] !== y[k]) return x[k] < y[k] ? -1 : 1;
  return x.length - y.length;
}

// The player's files, fetched once.
const fetched = new Map();
function fetchBytes(name) {
  if (!fetched.has(name)) {
    fetched.set(name, fetch(name).then(response => {
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      return response.arrayBuffer();
    }).then(buffer => new Uint8Array(buffer)));
    fetched.get(name).catch(() => fetched.delete(name));
  }
  return fetched.get(name);
}

// data: { 'DATA/...': bytes }; pages: the text's pages as lantern-unpack --text gives them; preview: the link's
// picture as PNG, or null; start: the start picture as JPEG, or null; precompressed: with the .br and .gz copies
// (the preview does without). Gives { name: bytes } of the whole site.
export async function makeSite({ data, pages, preview, start = null, precompressed = false }) {
  const site = {};
  await Promise.all(PlayerFiles.map(async name => { site[name] = await fetchBytes(name); }));
  site['lantern.data'] = packData(Object.keys(data).sort(dataOrder).map(path => ({ path, bytes: data[path] })));
  if (preview) site[PreviewImage] = preview;
  if (start) site[StartImage] = start;
  const [template, builtIn] = await Promise.all(['studio/player/index.html', 'studio/player/captions.txt']
    .map(async name => decoder.decode(await fetchBytes(name))));
  const captions = data['DATA/CAPTIONS.TXT'] ? decoder.decode(data['DATA/CAPTIONS.TXT']) : builtIn;
  const text = data['DATA/SITE.TXT'] ? readSiteText(decoder.decode(data['DATA/SITE.TXT'])) : {};
  const encoder = new TextEncoder();
  site['index.html'] = encoder.encode(sitePage({
    template, pages, captions: readCaptions(captions), site: text,
    sizes: Object.fromEntries(Counted.map(name => [name, site[name].length])),
    image: preview ? PreviewImage : null, start: start ? StartImage : null,
  }));
  for (const [name, from] of Icons) site[name] = await fetchBytes(`studio/player/${from}`);
  site['manifest.webmanifest'] = encoder.encode(manifest(text.title || DefaultTitle));
  const kept = keptFiles(Object.keys(site));
  const digest = await crypto.subtle.digest('SHA-256',
    concat(kept.flatMap(name => [encoder.encode(name), new Uint8Array(1), site[name]])));
  const hash = [...new Uint8Array(digest)].map(byte => byte.toString(16).padStart(2, '0')).join('');
  site['service-worker.js'] = encoder.encode(serviceWorkerSource(kept, hash));
  site._headers = encoder.encode(Headers);
  site['.htaccess'] = encoder.encode(Htaccess);
  site['nginx.conf'] = encoder.encode(Nginx);
  if (!precompressed) return site;
  const codec = await loadCodec();
  for (const [name, bytes] of Object.entries(site))
    if (isCompressed(name, bytes.length)) Object.assign(site, Object.fromEntries(copiesOf(name, bytes, codec)));
  return site;
}

// The player's files are the same in every site: their copies are made once.
const playerCopies = new Map();
function copiesOf(name, bytes, codec) {
  if (!PlayerFiles.includes(name)) return compressedCopies(name, bytes, codec);
  if (!playerCopies.has(name)) playerCopies.set(name, compressedCopies(name, bytes, codec));
  return playerCopies.get(name);
}
