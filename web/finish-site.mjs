// What a site gets once its page and the player's files are in place: the link's picture on the card a shared
// link shows, the icon and a web app manifest for a home screen, a service worker that keeps the site for
// visits without a network, every large file also precompressed, and the settings the usual static hosts read.
// Called by lantern-site.mjs.
import { createHash } from 'node:crypto';
import { copyFileSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { readPngRgb, writePngRgb } from './png.mjs';

export const Card = { width: 1200, height: 630 };  // a link preview's large card, 1.91:1
export const ThemeColour = '#0e1124';               // the show's dark blue, under the panel
const Icons = [['icon.png', 'lantern.png'], ['icon-32.png', 'lantern-32.png']];  // the site's, the player's
const Compressed = /\.(html|js|mjs|wasm|data|webmanifest|json)$/;
const CompressFrom = 1024;  // bytes; below this a compressed copy saves nothing worth a request header
// Brotli's best costs seconds a megabyte for a tenth less: the large files get its quicker setting.
const BestBelow = 512 * 1024, Quicker = 9;

// The files finishing adds to a site, beside the precompressed copies.
export const SiteFiles = ['icon.png', 'icon-32.png', 'manifest.webmanifest', 'service-worker.js', '_headers',
  '.htaccess', 'nginx.conf'];

// The main page at its own size, centred on a card of the preview's size, the rest black as around the show.
export function previewCard(picture) {
  const rgb = Buffer.alloc(Card.width * Card.height * 3);
  const left = (Card.width - picture.width) >> 1, top = (Card.height - picture.height) >> 1;
  for (let y = 0; y < picture.height; ++y)
    picture.rgb.copy(rgb, ((top + y) * Card.width + left) * 3, y * picture.width * 3, (y + 1) * picture.width * 3);
  return { ...Card, rgb };
}

function manifest(title) {
  return JSON.stringify({
    name: title, short_name: title, start_url: './', scope: './', display: 'fullscreen',
    orientation: 'landscape', background_color: '#000000', theme_color: ThemeColour,
    icons: [{ src: 'icon.png', sizes: '256x256', type: 'image/png' },
      { src: 'icon-32.png', sizes: '32x32', type: 'image/png' }],
  }, null, 2);
}

// Every file may be kept for an hour and is then checked again: a new site keeps the files' names, and one
// lifetime for all of them keeps a page from meeting an older program for longer than that.
const Lifetime = 'public, max-age=3600, must-revalidate';
const Headers = `# Netlify, Cloudflare Pages: how long a visitor keeps the files.
/*
  Cache-Control: ${Lifetime}
  X-Content-Type-Options: nosniff
`;

const Htaccess = `# Apache: the types, the precompressed copies and how long a visitor keeps the files.
AddType application/wasm .wasm
AddType application/manifest+json .webmanifest
<IfModule mod_rewrite.c>
  RewriteEngine On
  RewriteCond %{HTTP:Accept-Encoding} br
  RewriteCond %{REQUEST_FILENAME}.br -f
  RewriteRule ^(.*)$ $1.br [L]
  RewriteCond %{HTTP:Accept-Encoding} gzip
  RewriteCond %{REQUEST_FILENAME}.gz -f
  RewriteRule ^(.*)$ $1.gz [L]
</IfModule>
<FilesMatch "\\.br$">
  Header set Content-Encoding br
</FilesMatch>
<FilesMatch "\\.gz$">
  Header set Content-Encoding gzip
</FilesMatch>
<FilesMatch "\\.(js|mjs)(\\.br|\\.gz)?$">
  ForceType text/javascript
</FilesMatch>
<FilesMatch "\\.wasm(\\.br|\\.gz)?$">
  ForceType application/wasm
</FilesMatch>
<FilesMatch "\\.data(\\.br|\\.gz)?$">
  ForceType application/octet-stream
</FilesMatch>
<FilesMatch "\\.html(\\.br|\\.gz)?$">
  ForceType "text/html; charset=utf-8"
</FilesMatch>
Header append Vary Accept-Encoding
Header set Cache-Control "${Lifetime}"
`;

const Nginx = `# nginx: include inside the server or location block that serves the site's folder.
# brotli_static needs the brotli module; gzip_static is built in.
types { application/wasm wasm; application/manifest+json webmanifest; }
gzip_static on;
# brotli_static on;
add_header Cache-Control "${Lifetime}";
`;

function filesBelow(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter(entry => entry.isFile())
    .map(entry => join(entry.parentPath ?? entry.path, entry.name));
}

// Each large text, program or data file beside a .br and a .gz of it, for hosts that serve those as they are.
function precompress(site) {
  for (const file of filesBelow(site)) {
    if (!Compressed.test(file) || statSync(file).size < CompressFrom) continue;
    const bytes = readFileSync(file);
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

// The worker keeps the files the page loads (and the page under its folder's address) in a cache named by
// their contents, so a new site's worker is a new file: the browser installs it, and it drops the old cache.
function serviceWorker(site) {
  const files = filesBelow(site).map(file => relative(site, file)).filter(name => name !== 'preview.png').sort();
  const hash = createHash('sha256');
  for (const name of files) hash.update(name).update('\0').update(readFileSync(join(site, name)));
  const kept = JSON.stringify(['./', ...files]);
  return `// Keeps this site for visits without a network: every file the page loads, in a cache of this site's own.
const Cache = 'lantern-site-${hash.digest('hex').slice(0, 16)}';
const Kept = ${kept};

self.addEventListener('install', event => {
  event.waitUntil(caches.open(Cache).then(cache => cache.addAll(Kept)).then(() => self.skipWaiting()));
});

// An earlier site's cache goes once this one is in.
self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith('lantern-site-') && name !== Cache)
      .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first; anything else, or a file the cache lost, from the network.
self.addEventListener('fetch', event => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(caches.open(Cache).then(cache => cache.match(request, { ignoreSearch: true }))
    .then(kept => kept ?? fetch(request)));
});
`;
}

// site: the folder being made; player: the prebuilt player's folder; title: the invitation's.
export function finishSite({ site, player, title }) {
  for (const [name, from] of Icons) copyFileSync(join(player, from), join(site, name));
  writeFileSync(join(site, 'manifest.webmanifest'), manifest(title));
  writeFileSync(join(site, 'service-worker.js'), serviceWorker(site));
  writeFileSync(join(site, '_headers'), Headers);
  writeFileSync(join(site, '.htaccess'), Htaccess);
  writeFileSync(join(site, 'nginx.conf'), Nginx);
  precompress(site);
}
