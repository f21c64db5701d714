// The bytes of the files a site is made of beyond its own text: the link's picture and the precompressed copies,
// made by the same code in Node.js (lantern-site) and in the studio's page, so both write the same bytes. Deflate is pako's (zlib's own algorithm, byte for byte, wherever it runs), brotli is
// brotli-wasm's; neither writes a time or a name. Each side imports its copy of the two and passes them in:
// codec = { pako, brotli: (bytes, quality) => bytes }.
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

export function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

const encoder = new TextEncoder();

export function pngChunk(type, body) {
  const out = new Uint8Array(12 + body.length), view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  out.set(encoder.encode(type), 4);
  out.set(body, 8);
  view.setUint32(8 + body.length, crc32(out.subarray(4, 8 + body.length)));
  return out;
}

// An 8-bit RGB PNG of { width, height, rgb }: rows unfiltered (on the show's flat colours the smallest of the
// filters), deflated at zlib's best.
export function pngRgb({ width, height, rgb }, pako) {
  const stride = width * 3, raw = new Uint8Array((stride + 1) * height);
  for (let y = 0; y < height; ++y) raw.set(rgb.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  const header = new Uint8Array(13), view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 2, 0, 0, 0], 8);
  return concat([new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', header),
    pngChunk('IDAT', pako.deflate(raw, { level: 9 })), pngChunk('IEND', new Uint8Array())]);
}

// Which files a site keeps beside a .br and a .gz copy, for hosts that serve those as they are: the large text,
// program and data files (below 1 kB a copy saves nothing worth a request header).
const Compressed = /\.(html|js|mjs|wasm|data|webmanifest|json)$/, CompressFrom = 1024;
export const isCompressed = (name, size) => Compressed.test(name) && size >= CompressFrom;
// Brotli's best costs seconds a megabyte for a tenth less: the large files get its quicker setting.
const BestBelow = 512 * 1024, Quicker = 9, Best = 11;

// The copies of a file: [[name.br, bytes], [name.gz, bytes]].
export function compressedCopies(name, bytes, { pako, brotli }) {
  return [[`${name}.br`, brotli(bytes, bytes.length < BestBelow ? Best : Quicker)],
    [`${name}.gz`, pako.gzip(bytes, { level: 9 })]];
}
