// site-bytes.mjs's compressors in Node.js: the copies of pako and brotli-wasm the prebuilt player carries (made
// by scripts/build-web.sh from web/node_modules), the same the studio's page runs.
import { readFileSync } from 'node:fs';
import initBrotli, { compress } from './brotli-wasm.mjs';
import * as pako from './pako.mjs';

await initBrotli(readFileSync(new URL('./brotli-wasm.wasm', import.meta.url)));
export const codec = { pako, brotli: (bytes, quality) => compress(bytes, { quality }) };
