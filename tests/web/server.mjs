// A small static file server for the browser tests: one folder, the types a browser insists on. Run as a
// program (node server.mjs FOLDER ADDRESS) it serves on that address and prints its URL.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.css': 'text/css', '.json': 'application/json',
};

// Serves folder on a free port; resolves to { url, requested, close }, requested being every path asked for.
// hold(path) may return a promise that the answer to that path waits for.
export function serve(folder, { address = '127.0.0.1', hold = () => null } = {}) {
  const requested = [];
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
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': Types[extname(file)] ?? 'application/octet-stream' }).end(body);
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
