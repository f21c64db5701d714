// What a site gets once its page and the player's files are in place: the link's picture on the card a shared
// link shows, the icon and a web app manifest for a home screen, a service worker that keeps the site for
// visits without a network, every large file also precompressed, and the settings the usual static hosts read.
// Called by lantern-site.mjs.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { readPngRgb, writePngRgb } from './png.mjs';
import { Headers, Htaccess, Icons, Nginx, keptFiles, manifest, previewCard, serviceWorkerSource }
  from './site-files.mjs';

const Compressed = /\.(html|js|mjs|wasm|data|webmanifest|json)$/;
const CompressFrom = 1024;  // bytes; below this a compressed copy saves nothing worth a request header
// Brotli's best costs seconds a megabyte for a tenth less: the large files get its quicker setting.
const BestBelow = 512 * 1024, Quicker = 9;

function filesBelow(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
    .map(entry => join(entry.parentPath ?? entry.path, entry.name));
}

// Each large text, program or data file beside a .br and a .gz of it, for hosts that serve those as they are.
// A file the earlier site held with the same bytes takes its copies: remade after a page edit, a site compresses
// only its data and its page.
function precompress(site, earlier) {
  for (const file of filesBelow(site)) {
    if (!Compressed.test(file) || statSync(file).size < CompressFrom) continue;
    const bytes = readFileSync(file);
    const before = earlier && join(earlier, relative(site, file));
    if (before && [before, `${before}.br`, `${before}.gz`].every(f => existsSync(f)) && readFileSync(before).equals(bytes)) {
      copyFileSync(`${before}.br`, `${file}.br`);
      copyFileSync(`${before}.gz`, `${file}.gz`);
      continue;
    }
    writeFileSync(`${file}.br`, brotliCompressSync(bytes, { params: {
      [constants.BROTLI_PARAM_QUALITY]: bytes.length < BestBelow ? constants.BROTLI_MAX_QUALITY : Quicker,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    } }));
    writeFileSync(`${file}.gz`, gzipSync(bytes, { level: 9 }));
  }
}

// The link's picture, made of the main page as lantern-capture writes it, rewritten as the card.
export function makeCard(file) {
  writeFileSync(file, writePngRgb(previewCard(readPngRgb(file))));
}

// The worker, named by the contents of the files it keeps.
function serviceWorker(site) {
  const files = keptFiles(filesBelow(site).map(file => relative(site, file)));
  const hash = createHash('sha256');
  for (const name of files) hash.update(name).update('\0').update(readFileSync(join(site, name)));
  return serviceWorkerSource(files, hash.digest('hex'));
}

// site: the folder being made; player: the prebuilt player's folder; title: the invitation's; earlier: the site
// it replaces, if any.
export function finishSite({ site, player, title, earlier }) {
  for (const [name, from] of Icons) copyFileSync(join(player, from), join(site, name));
  writeFileSync(join(site, 'manifest.webmanifest'), manifest(title));
  writeFileSync(join(site, 'service-worker.js'), serviceWorker(site));
  writeFileSync(join(site, '_headers'), Headers);
  writeFileSync(join(site, '.htaccess'), Htaccess);
  writeFileSync(join(site, 'nginx.conf'), Nginx);
  precompress(site, earlier);
}
