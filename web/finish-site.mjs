// What a site gets once its page and the player's files are in place: the link's picture on the card a shared
// link shows, the icon and a web app manifest for a home screen, a service worker that keeps the site for
// visits without a network, every large file also precompressed, and the settings the usual static hosts read.
// Called by lantern-site.mjs; scripts/build-web.sh calls precompressPlayer once for the player's own files.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { readPngRgb } from './png.mjs';
import { codec } from './site-codec.mjs';
import { compressedCopies, isCompressed, pngRgb } from './site-bytes.mjs';
import { Headers, Htaccess, Icons, Nginx, keptFiles, manifest, previewCard, serviceWorkerSource }
  from './site-files.mjs';
import { PlayerFiles } from './site-page.mjs';

function filesBelow(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
    .map(entry => join(entry.parentPath ?? entry.path, entry.name));
}

function writeCopies(file, bytes) {
  for (const [name, copy] of compressedCopies(file, bytes, codec)) writeFileSync(name, copy);
}

// The player's own files beside their copies, made once with the player: every site copies them from there.
export function precompressPlayer(player) {
  for (const name of PlayerFiles) {
    const bytes = readFileSync(join(player, name));
    if (isCompressed(name, bytes.length)) writeCopies(join(player, name), bytes);
  }
}

// Each large text, program or data file beside a .br and a .gz of it, for hosts that serve those as they are;
// the player's files take the player's copies, so a site compresses only its data and its page.
function precompress(site, player) {
  for (const file of filesBelow(site)) {
    const name = relative(site, file), bytes = readFileSync(file);
    if (!isCompressed(name, bytes.length)) continue;
    const own = join(player, name);
    if (PlayerFiles.includes(name) && existsSync(`${own}.br`) && existsSync(`${own}.gz`)) {
      copyFileSync(`${own}.br`, `${file}.br`);
      copyFileSync(`${own}.gz`, `${file}.gz`);
    } else {
      writeCopies(file, bytes);
    }
  }
}

// The link's picture, made of the main page as lantern-capture writes it, rewritten as the card.
export function makeCard(file) {
  writeFileSync(file, pngRgb(previewCard(readPngRgb(file)), codec.pako));
}

// The worker, named by the contents of the files it keeps.
function serviceWorker(site) {
  const files = keptFiles(filesBelow(site).map(file => relative(site, file)));
  const hash = createHash('sha256');
  for (const name of files) hash.update(name).update('\0').update(readFileSync(join(site, name)));
  return serviceWorkerSource(files, hash.digest('hex'));
}

// site: the folder being made; player: the prebuilt player's folder; title: the invitation's.
export function finishSite({ site, player, title }) {
  for (const [name, from] of Icons) copyFileSync(join(player, from), join(site, name));
  writeFileSync(join(site, 'manifest.webmanifest'), manifest(title));
  writeFileSync(join(site, 'service-worker.js'), serviceWorker(site));
  writeFileSync(join(site, '_headers'), Headers);
  writeFileSync(join(site, '.htaccess'), Htaccess);
  writeFileSync(join(site, 'nginx.conf'), Nginx);
  precompress(site, player);
}
