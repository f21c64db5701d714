// Byte helpers of the studio's pictures: the site assembler's PNG chunks and joining, and the browser's deflate.
export { concat, pngChunk } from './player/site-bytes.js';

// format: 'deflate', as PNG holds it.
async function through(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

export const compress = (bytes, format) => through(bytes, new CompressionStream(format));
export const decompress = (bytes, format) => through(bytes, new DecompressionStream(format));
