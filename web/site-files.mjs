// The files a site gets beside its page and the player's, as text and pictures with no file access, so that a
// page (the studio) makes them as lantern-site does: the link's picture on its card, the manifest for a home
// screen, the service worker, the settings of the usual static hosts.
export const Card = { width: 1200, height: 630 };  // a link preview's large card, 1.91:1
export const ThemeColour = '#0e1124';               // the show's dark blue, under the panel
export const Icons = [['icon.png', 'lantern.png'], ['icon-32.png', 'lantern-32.png']];  // the site's, the player's

// The files finishing adds to a site, beside the precompressed copies.
export const SiteFiles = ['icon.png', 'icon-32.png', 'manifest.webmanifest', 'service-worker.js', '_headers',
  '.htaccess', 'nginx.conf'];

// The main page at its own size, centred on a card of the preview's size, the rest black as around the show.
export function previewCard(picture) {
  const rgb = new Uint8Array(Card.width * Card.height * 3);
  const left = (Card.width - picture.width) >> 1, top = (Card.height - picture.height) >> 1;
  for (let y = 0; y < picture.height; ++y)
    rgb.set(picture.rgb.subarray(y * picture.width * 3, (y + 1) * picture.width * 3),
      ((top + y) * Card.width + left) * 3);
  return { ...Card, rgb };
}

export function manifest(title) {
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
export const Headers = `# Netlify, Cloudflare Pages: how long a visitor keeps the files.
/*
  Cache-Control: ${Lifetime}
  X-Content-Type-Options: nosniff
`;

export const Htaccess = `# Apache: the types, the precompressed copies and how long a visitor keeps the files.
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

export const Nginx = `# nginx: include inside the server or location block that serves the site's folder.
# brotli_static needs the brotli module; gzip_static is built in.
types { application/wasm wasm; application/manifest+json webmanifest; }
gzip_static on;
# brotli_static on;
add_header Cache-Control "${Lifetime}";
`;

// The files the worker keeps, of the site's files when it is made: all but the link's picture, in name order.
export const keptFiles = names => names.filter(name => name !== 'preview.png').sort();

// The worker keeps the files the page loads (and the page under its folder's address) in a cache named by
// their contents, so a new site's worker is a new file: the browser installs it, and it drops the old cache.
// files: keptFiles' names; hash: the hex SHA-256 of each name, a zero byte and its bytes, one after another.
export function serviceWorkerSource(files, hash) {
  const kept = JSON.stringify(['./', ...files]);
  return `// Keeps this site for visits without a network: every file the page loads, in a cache of this site's own.
const Cache = 'lantern-site-${hash.slice(0, 16)}';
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

