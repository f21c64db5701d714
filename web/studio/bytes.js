// Byte helpers the studio's own file formats share: CRC-32 (PNG chunks, zip entries) and the browser's deflate.
const CrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes, crc = 0) {
  let c = ~crc >>> 0;
  for (const byte of bytes) c = CrcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

// format: 'deflate' (zlib, as PNG holds it) or 'deflate-raw' (as zip holds it).
async function through(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

export const compress = (bytes, format) => through(bytes, new CompressionStream(format));
export const decompress = (bytes, format) => through(bytes, new DecompressionStream(format));

export function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
