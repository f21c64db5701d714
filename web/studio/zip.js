// Zip files of our own: written deterministically (the entries in path order, each deflated by the browser
// unless that saves nothing, every time 1980-01-01 00:00), read when stored or deflated.
import { compress, concat, crc32, decompress } from './bytes.js';

const encoder = new TextEncoder(), decoder = new TextDecoder();
const DosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

function header(size) {
  const bytes = new Uint8Array(size);
  return { bytes, view: new DataView(bytes.buffer) };
}

// files: { path: Uint8Array }. Gives the zip's bytes.
export async function writeZip(files) {
  const locals = [], central = [];
  let offset = 0;
  for (const path of Object.keys(files).sort()) {
    const data = files[path], name = encoder.encode(path);
    const deflated = await compress(data, 'deflate-raw');
    const stored = deflated.length >= data.length;
    const body = stored ? data : deflated, crc = crc32(data);
    const local = header(30);
    local.view.setUint32(0, 0x04034B50, true);
    local.view.setUint16(4, 20, true);
    local.view.setUint16(6, 0x0800, true);  // names in UTF-8
    local.view.setUint16(8, stored ? 0 : 8, true);
    local.view.setUint16(12, DosDate, true);
    local.view.setUint32(14, crc, true);
    local.view.setUint32(18, body.length, true);
    local.view.setUint32(22, data.length, true);
    local.view.setUint16(26, name.length, true);
    locals.push(local.bytes, name, body);
    const entry = header(46);
    entry.view.setUint32(0, 0x02014B50, true);
    entry.view.setUint16(4, 20, true);
    entry.view.setUint16(6, 20, true);
    entry.bytes.set(local.bytes.subarray(6, 30), 8);
    entry.view.setUint32(42, offset, true);
    central.push(entry.bytes, name);
    offset += 30 + name.length + body.length;
  }
  const directory = concat(central);
  const end = header(22);
  end.view.setUint32(0, 0x06054B50, true);
  end.view.setUint16(8, Object.keys(files).length, true);
  end.view.setUint16(10, Object.keys(files).length, true);
  end.view.setUint32(12, directory.length, true);
  end.view.setUint32(16, offset, true);
  return concat([...locals, directory, end.bytes]);
}

// The files of a zip, by path: { path: Uint8Array }; folders left out. Throws on what it cannot read.
export async function readZip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && view.getUint32(end, true) !== 0x06054B50) --end;
  if (end < 0) throw new Error('not a zip file');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const files = {};
  for (let k = 0; k < count; ++k) {
    if (view.getUint32(at, true) !== 0x02014B50) throw new Error('a damaged zip file');
    const method = view.getUint16(at + 10, true);
    const compressed = view.getUint32(at + 20, true), size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true), extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true), local = view.getUint32(at + 42, true);
    const path = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extra + comment;
    if (path.endsWith('/')) continue;
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const body = bytes.subarray(start, start + compressed);
    if (method === 0) files[path] = body.slice();
    else if (method === 8) files[path] = await decompress(body, 'deflate-raw');
    else throw new Error(`${path}: a zip method the studio cannot read (${method})`);
    if (files[path].length !== size) throw new Error(`${path}: a damaged zip file`);
  }
  return files;
}
