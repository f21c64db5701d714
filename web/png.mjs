// Reads the 8-bit RGB PNGs that lantern-capture writes and the RGBA ones of the browser's screenshots (no
// interlace): for the site's link picture and for comparing pictures with a canvas.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgb } with 3 bytes a pixel, rows top-down, from a file or from the bytes of one.
export function readPngRgb(source) {
  const path = Buffer.isBuffer(source) ? 'the picture' : source;
  const file = Buffer.isBuffer(source) ? source : readFileSync(source);
  let width = 0, height = 0, channels = 3;
  const idat = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at), type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0)
        throw new Error(`${path}: not an 8-bit RGB or RGBA PNG`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const n = channels, stride = width * n, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= n ? pixels[y * stride + x - n] : 0, b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= n && y > 0 ? pixels[(y - 1) * stride + x - n] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  if (n === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}
