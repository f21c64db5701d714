// A small static file server for the browser tests: one folder, the types a browser insists on, served as the
// usual static hosts serve a site: a precompressed copy (.br, .gz) where the browser takes it, and the headers
// of the site's _headers file for every path. Run as a program (node server.mjs FOLDER ADDRESS) it serves on
// that address and prints its URL.
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.jpg': 'image/jpeg', '.css': 'text/css',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// The headers a _headers file gives every path ("/*"), as Netlify or Cloudflare Pages read it.
function siteHeaders(folder) {
  const file = join(folder, '_headers');
  if (!existsSync(file)) return {};
  const headers = {};
  let all = false;
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (/^\S/.test(line)) all = line.trim() === '/*';
    const [, name, value] = line.match(/^\s+([\w-]+):\s*(.*)$/) ?? [];
    if (all && name) headers[name.toLowerCase()] = value;
  }
  return headers;
}

// The file to send for a request: a precompressed copy the browser accepts, else the file itself.
function encoded(file, accepted) {
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']])
    if (accepted.includes(encoding) && existsSync(file + suffix)) return { path: file + suffix, encoding };
  return { path: file, encoding: null };
}

// Serves folder on a free port; resolves to { url, requested, close }, requested being every path asked for.
// hold(path) may return a promise that the answer to that path waits for.
export function serve(folder, { address = '127.0.0.1', hold = () => null } = {}) {
  const requested = [], headers = siteHeaders(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requested.push(path);
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    if (!file.startsWith(folder + sep)) {
      response.writeHead(403).end();
      return;
    }
    await hold(path);
    try {
      const { path: sent, encoding } = encoded(file, request.headers['accept-encoding'] ?? '');
      const body = await readFile(sent);
      response.writeHead(200, { ...headers, 'content-type': Types[extname(file)] ?? 'application/octet-stream',
        ...(encoding ? { 'content-encoding': encoding, vary: 'Accept-Encoding' } : {}) }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise(done => server.listen(0, address, () => done({
    url: `http://${address}:${server.address().port}/`,
    requested,
    close: () => new Promise(closed => {
      server.closeAllConnections();
      server.close(closed);
    }),
  })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, address] = process.argv.slice(2);
  const { url } = await serve(resolve(folder), { address });
  console.log(url);
}
