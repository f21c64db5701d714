// The bytes of the files a site is made of beyond its own text: the link's picture, the precompressed copies and
// the zips, made by the same code in Node.js (lantern-site, lantern-make --zip) and in the studio's page, so both
// write the same bytes. Deflate is pako's (zlib's own algorithm, byte for byte, wherever it runs), brotli is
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

const encoder = new TextEncoder(), decoder = new TextDecoder();

export function pngChunk(type, body) {
  const out = new Uint8Array(12 + body.length), view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  out.set(encoder.encode(type), 4);
  out.set(body, 8);
  view.setUint32(8 + body.length, crc32(out.subarray(4, 8 + body.length)));
  return out;
}

// An 8-bit RGB PNG of { width, height, rgb }: rows unfiltered (on the show's flat colours the smallest of the
// filters), deflated at zlib's level 7: on the link's card its best saves 6% more in five times the time, for a
// picture only a link preview fetches.
export function pngRgb({ width, height, rgb }, pako) {
  const stride = width * 3, raw = new Uint8Array((stride + 1) * height);
  for (let y = 0; y < height; ++y) raw.set(rgb.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  const header = new Uint8Array(13), view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 2, 0, 0, 0], 8);
  return concat([new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', header),
    pngChunk('IDAT', pako.deflate(raw, { level: 7 })), pngChunk('IEND', new Uint8Array())]);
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

// Zips: the entries in path order, each deflated unless that saves nothing, every time 1980-01-01 00:00, names
// in UTF-8, no folders' entries and nothing else.
const DosDate = (0 << 9) | (1 << 5) | 1;

function zipHeader(size) {
  const bytes = new Uint8Array(size);
  return { bytes, view: new DataView(bytes.buffer) };
}

// files: { path: Uint8Array }. Gives the zip's bytes.
export function writeZip(files, pako) {
  const paths = Object.keys(files).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const locals = [], central = [];
  let offset = 0;
  for (const path of paths) {
    const data = files[path], name = encoder.encode(path);
    const deflated = pako.deflateRaw(data);
    const stored = deflated.length >= data.length;
    const body = stored ? data : deflated;
    const local = zipHeader(30);
    local.view.setUint32(0, 0x04034B50, true);
    local.view.setUint16(4, 20, true);
    local.view.setUint16(6, 0x0800, true);  // names in UTF-8
    local.view.setUint16(8, stored ? 0 : 8, true);
    local.view.setUint16(12, DosDate, true);
    local.view.setUint32(14, crc32(data), true);
    local.view.setUint32(18, body.length, true);
    local.view.setUint32(22, data.length, true);
    local.view.setUint16(26, name.length, true);
    locals.push(local.bytes, name, body);
    const entry = zipHeader(46);
    entry.view.setUint32(0, 0x02014B50, true);
    entry.view.setUint16(4, 20, true);
    entry.view.setUint16(6, 20, true);
    entry.bytes.set(local.bytes.subarray(6, 30), 8);
    entry.view.setUint32(42, offset, true);
    central.push(entry.bytes, name);
    offset += 30 + name.length + body.length;
  }
  const directory = concat(central);
  const end = zipHeader(22);
  end.view.setUint32(0, 0x06054B50, true);
  end.view.setUint16(8, paths.length, true);
  end.view.setUint16(10, paths.length, true);
  end.view.setUint32(12, directory.length, true);
  end.view.setUint32(16, offset, true);
  return concat([...locals, directory, end.bytes]);
}

// The files of a zip, by path: { path: Uint8Array }; folders left out. Throws on what it cannot read.
export function readZip(bytes, pako) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && view.getUint32(end, true) !== 0x06054B50) --end;
  if (end < 0) throw new Error('not a zip file');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const files = {};
  for (let k = 0; k < count; ++k) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014B50) throw new Error('a damaged zip file');
    const method = view.getUint16(at + 10, true);
    const compressed = view.getUint32(at + 20, true), size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true), extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true), local = view.getUint32(at + 42, true);
    const path = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extra + comment;
    if (path.endsWith('/')) continue;
    if (local + 30 > bytes.length) throw new Error('a damaged zip file');
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const body = bytes.subarray(start, start + compressed);
    if (method === 0) files[path] = body.slice();
    else if (method === 8) files[path] = pako.inflateRaw(body) ?? new Uint8Array();  // damaged: named by its size
    else throw new Error(`${path}: a zip method the studio cannot read (${method})`);
    if (files[path].length !== size) throw new Error(`${path}: a damaged zip file`);
  }
  return files;
}
