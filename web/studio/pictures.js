// Pictures as the page handles them: decoded by the browser into the 8-bit RGBA that lantern-pack reads (no
// colour management, no premultiplied alpha), fitted to a slot's size, and written back as PNG files.
import { compress, concat, decompress, pngChunk } from './bytes.js';

// Bit depth 16 in the PNG header, for lantern-pack's note (the browser hands every picture over as 8 bits).
function sixteenBits(bytes) {
  return bytes.length > 26 && bytes[0] === 0x89 && bytes[12] === 0x49 && bytes[24] === 16 && bytes[25] !== 3;
}

const paeth = (a, b, c) => {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};

// A 16-bit PNG read here, since the browser rounds its channels to 8 bits its own way: each value v becomes
// round(v / 257), as lantern-pack's reader takes it (no gamma). Gray, gray and alpha, RGB, RGBA; not interlaced
// (null: the browser's decoding then stands).
async function sixteenBitPixels(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(16), height = view.getUint32(20), type = bytes[25];
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (!channels || bytes[28] !== 0) return null;
  const idat = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = view.getUint32(at), name = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (name === 'tRNS') return null;
    if (name === 'IEND') break;
    if (name === 'IDAT') idat.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = await decompress(concat(idat), 'deflate').catch(() => new Uint8Array());
  const bpp = 2 * channels, stride = width * bpp;
  if (raw.length < height * (stride + 1)) return null;
  const rows = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0, b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  const value = (pixel, k) => Math.round(((rows[pixel * bpp + 2 * k] << 8) | rows[pixel * bpp + 2 * k + 1]) / 257);
  for (let pixel = 0; pixel < width * height; ++pixel) {
    const colour = channels >= 3 ? [0, 1, 2].map(k => value(pixel, k)) : Array(3).fill(value(pixel, 0));
    rgba.set([...colour, channels % 2 === 0 ? value(pixel, channels - 1) : 255], pixel * 4);
  }
  return { width, height, rgba, reducedFrom16Bits: true };
}

// The RGBA of a bitmap as its file holds it: through WebGL, which uploads it unpremultiplied; a 2D canvas
// would round the colours of partly transparent pixels.
function bitmapPixels(bitmap) {
  const { width, height } = bitmap;
  const gl = new OffscreenCanvas(width, height).getContext('webgl2');
  if (gl) {
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    const rgba = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return rgba;
  }
  const context = new OffscreenCanvas(width, height).getContext('2d');
  context.drawImage(bitmap, 0, 0);
  return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
}

// { width, height, rgba, reducedFrom16Bits }, or null when the browser cannot decode the file.
export async function decodePicture(bytes, type = 'image/png') {
  try {
    const exact = sixteenBits(bytes) && await sixteenBitPixels(bytes);
    if (exact) return exact;
    const bitmap = await createImageBitmap(new Blob([bytes], { type }),
      { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const picture = { width: bitmap.width, height: bitmap.height, rgba: bitmapPixels(bitmap),
      reducedFrom16Bits: sixteenBits(bytes) };
    bitmap.close();
    return picture;
  } catch {
    return null;
  }
}

// The picture drawn at width x height: 'scale' stretches it whole, 'crop' scales it to cover and cuts the middle.
export function fitPicture(picture, width, height, how) {
  const source = new OffscreenCanvas(picture.width, picture.height);
  const pixels = new ImageData(new Uint8ClampedArray(picture.rgba), picture.width, picture.height);
  source.getContext('2d').putImageData(pixels, 0, 0);
  const target = new OffscreenCanvas(width, height);
  const context = target.getContext('2d');
  context.imageSmoothingQuality = 'high';
  if (how === 'scale') {
    context.drawImage(source, 0, 0, width, height);
  } else {
    const scale = Math.max(width / picture.width, height / picture.height);
    const w = width / scale, h = height / scale;
    context.drawImage(source, (picture.width - w) / 2, (picture.height - h) / 2, w, h, 0, 0, width, height);
  }
  const rgba = new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
  return { width, height, rgba, reducedFrom16Bits: false };
}

// An 8-bit PNG of the pixels: RGB when every pixel is opaque, else RGBA; no filter, no other chunk.
export async function encodePng({ width, height, rgba }) {
  let opaque = true;
  for (let k = 3; k < rgba.length; k += 4) if (rgba[k] !== 255) { opaque = false; break; }
  const channels = opaque ? 3 : 4;
  const raw = new Uint8Array(height * (1 + width * channels));
  for (let y = 0, at = 0; y < height; ++y) {
    raw[at++] = 0;
    for (let x = 0; x < width; ++x) {
      const from = (y * width + x) * 4;
      for (let c = 0; c < channels; ++c) raw[at++] = rgba[from + c];
    }
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, opaque ? 2 : 6, 0, 0, 0], 8);
  return concat([new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', header),
    pngChunk('IDAT', await compress(raw, 'deflate')), pngChunk('IEND', new Uint8Array())]);
}
