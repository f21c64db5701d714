// Byte helpers of the studio's pictures and zips: the site assembler's CRC-32, PNG chunks and joining, and the
// browser's deflate.
export { concat, crc32, pngChunk } from './player/site-bytes.js';

// format: 'deflate' (zlib, as PNG holds it) or 'deflate-raw' (as zip holds it).
async function through(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

export const compress = (bytes, format) => through(bytes, new CompressionStream(format));
export const decompress = (bytes, format) => through(bytes, new DecompressionStream(format));
