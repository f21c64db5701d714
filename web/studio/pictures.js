// Pictures as the page handles them: decoded by the browser into the 8-bit RGBA that lantern-pack reads (no
// colour management, no premultiplied alpha), fitted to a slot's size, and written back as PNG files.
import { compress, concat, crc32 } from './bytes.js';

// Bit depth 16 in the PNG header, for lantern-pack's note (the browser hands every picture over as 8 bits).
function sixteenBits(bytes) {
  return bytes.length > 26 && bytes[0] === 0x89 && bytes[12] === 0x49 && bytes[24] === 16 && bytes[25] !== 3;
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

function chunk(type, data) {
  const head = new Uint8Array(8);
  const view = new DataView(head.buffer);
  view.setUint32(0, data.length);
  const name = new TextEncoder().encode(type);
  head.set(name, 4);
  const tail = new Uint8Array(4);
  new DataView(tail.buffer).setUint32(0, crc32(concat([name, data])));
  return concat([head, data, tail]);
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
  return concat([new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('IDAT', await compress(raw, 'deflate')), chunk('IEND', new Uint8Array())]);
}
