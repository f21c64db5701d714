// Writes a baseline JPEG (JFIF, 8-bit YCbCr, the colours at half size across and down) of an RGB picture: the
// start picture a page shows while the show is still coming, a fifth of its PNG's size. Huffman tables made
// for the picture itself. Plain ES module with no file access.

// The example tables of the JPEG standard, rows top-down, for quality 50.
const LumaTable = [
  16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
  14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
  49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99];
const ChromaTable = Array.from({ length: 64 }, (_, i) =>
  [[17, 18, 24, 47], [18, 21, 26, 66], [24, 26, 56], [47, 66]][i >> 3]?.[i & 7] ?? 99);

// The order of a block's 64 coefficients in the stream: the diagonals in turn, each walked the other way.
const ZigZag = (() => {
  const order = [];
  for (let sum = 0; sum < 15; ++sum) {
    const diagonal = [];
    for (let y = Math.max(0, sum - 7); y <= Math.min(7, sum); ++y) diagonal.push(y * 8 + sum - y);
    order.push(...(sum % 2 ? diagonal : diagonal.reverse()));
  }
  return order;
})();
const StreamIndex = ZigZag.reduce((index, at, i) => { index[at] = i; return index; }, new Array(64));

function scaledTable(table, quality) {
  const scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return table.map(t => Math.min(255, Math.max(1, Math.floor((t * scale + 50) / 100))));
}

// cos((2x + 1) u pi / 16), with the factor 1/sqrt(2) for u = 0 and the 1/2 of the transform, at [u * 8 + x].
const Cosines = Float64Array.from({ length: 64 }, (_, i) =>
  Math.cos(((2 * (i & 7) + 1) * (i >> 3) * Math.PI) / 16) * ((i >> 3) === 0 ? Math.SQRT1_2 : 1) / 2);

// A block of 64 samples (level-shifted) to its quantised coefficients in stream order.
function transform(block, table) {
  const rows = new Float64Array(64), out = new Int16Array(64);
  for (let y = 0; y < 8; ++y)
    for (let u = 0; u < 8; ++u) {
      let sum = 0;
      for (let x = 0; x < 8; ++x) sum += Cosines[u * 8 + x] * block[y * 8 + x];
      rows[y * 8 + u] = sum;
    }
  for (let v = 0; v < 8; ++v)
    for (let u = 0; u < 8; ++u) {
      let sum = 0;
      for (let y = 0; y < 8; ++y) sum += Cosines[v * 8 + y] * rows[y * 8 + u];
      const at = v * 8 + u;
      out[StreamIndex[at]] = Math.round(sum / table[at]);
    }
  return out;
}

// The picture as three planes of level-shifted samples, each padded to whole blocks by its edge pixels; the
// colour planes at half size, each sample the mean of four.
function planes({ width, height, rgb }) {
  const wide = Math.ceil(width / 16) * 16, high = Math.ceil(height / 16) * 16;
  const luma = new Float64Array(wide * high), cb = new Float64Array(wide * high), cr = new Float64Array(wide * high);
  for (let y = 0; y < high; ++y)
    for (let x = 0; x < wide; ++x) {
      const at = (Math.min(y, height - 1) * width + Math.min(x, width - 1)) * 3;
      const [r, g, b] = [rgb[at], rgb[at + 1], rgb[at + 2]];
      luma[y * wide + x] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
      cb[y * wide + x] = -0.168736 * r - 0.331264 * g + 0.5 * b;
      cr[y * wide + x] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
  const half = plane => {
    const out = new Float64Array(wide * high / 4);
    for (let y = 0; y < high / 2; ++y)
      for (let x = 0; x < wide / 2; ++x) {
        const at = 2 * y * wide + 2 * x;
        out[y * (wide / 2) + x] = (plane[at] + plane[at + 1] + plane[at + wide] + plane[at + wide + 1]) / 4;
      }
    return out;
  };
  return { wide, high, luma, cb: half(cb), cr: half(cr) };
}

function blockAt(plane, stride, left, top) {
  const block = new Float64Array(64);
  for (let y = 0; y < 8; ++y) for (let x = 0; x < 8; ++x) block[y * 8 + x] = plane[(top + y) * stride + left + x];
  return block;
}

// Every block in stream order, as [component, coefficients]: per 16x16 unit four of luma, one of each colour.
function blocks(picture, tables) {
  const { wide, high, luma, cb, cr } = planes(picture);
  const out = [];
  for (let top = 0; top < high; top += 16)
    for (let left = 0; left < wide; left += 16) {
      for (const [dx, dy] of [[0, 0], [8, 0], [0, 8], [8, 8]])
        out.push([0, transform(blockAt(luma, wide, left + dx, top + dy), tables[0])]);
      out.push([1, transform(blockAt(cb, wide / 2, left / 2, top / 2), tables[1])]);
      out.push([2, transform(blockAt(cr, wide / 2, left / 2, top / 2), tables[1])]);
    }
  return out;
}

const sizeOf = value => (value === 0 ? 0 : 32 - Math.clz32(Math.abs(value)));

// The symbols of the blocks, each with the bits that follow it: [table, symbol, size, bits], table 0 and 1
// the DC and AC of luma, 2 and 3 those of colour.
function symbols(coded) {
  const previous = [0, 0, 0], out = [];
  const value = (table, symbol, v) => {
    const size = sizeOf(v);
    out.push([table, symbol, size, v < 0 ? v + (1 << size) - 1 : v]);
  };
  for (const [component, block] of coded) {
    const dc = component === 0 ? 0 : 2, ac = dc + 1;
    const difference = block[0] - previous[component];
    previous[component] = block[0];
    value(dc, sizeOf(difference), difference);
    let zeros = 0;
    for (let i = 1; i < 64; ++i) {
      if (block[i] === 0) {
        ++zeros;
        continue;
      }
      for (; zeros > 15; zeros -= 16) out.push([ac, 0xF0, 0, 0]);
      value(ac, (zeros << 4) | sizeOf(block[i]), block[i]);
      zeros = 0;
    }
    if (zeros > 0) out.push([ac, 0x00, 0, 0]);
  }
  return out;
}

// Code lengths of at most 16 bits for the symbols counted, as the standard makes them: a Huffman code over the
// counts and one reserved symbol (so that no code is all ones), its longer codes then folded up to 16 bits.
// Returns the counts of codes of each length (1 to 16) and the symbols from the shortest code.
export function huffmanTable(counts) {
  const used = [...counts.keys()].filter(s => counts.get(s) > 0);
  let nodes = [...used.map(s => ({ count: counts.get(s), symbols: [s] })), { count: 0, symbols: [256] }];
  const depth = new Map(nodes.flatMap(n => n.symbols).map(s => [s, 0]));
  while (nodes.length > 1) {
    nodes.sort((a, b) => a.count - b.count);
    const [a, b] = nodes.splice(0, 2);
    for (const s of [...a.symbols, ...b.symbols]) depth.set(s, depth.get(s) + 1);
    nodes.push({ count: a.count + b.count, symbols: [...a.symbols, ...b.symbols] });
  }
  const bits = new Array(Math.max(17, ...depth.values()) + 1).fill(0);
  for (const d of depth.values()) ++bits[d];
  for (let i = bits.length - 1; i > 16; --i)
    while (bits[i] > 0) {
      let j = i - 2;
      while (bits[j] === 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  let longest = 16;
  while (bits[longest] === 0) --longest;
  bits[longest] -= 1;  // the reserved symbol, which has the longest code
  const order = used.sort((a, b) => counts.get(b) - counts.get(a) || a - b);
  return { bits: bits.slice(1, 17), values: order };
}

// Each symbol's code and its length, the canonical codes of a table.
function codes({ bits, values }) {
  const out = new Map();
  let code = 0, at = 0;
  for (let length = 1; length <= 16; ++length, code <<= 1)
    for (let n = 0; n < bits[length - 1]; ++n) out.set(values[at++], [code++, length]);
  return out;
}

class BitWriter {
  constructor() {
    this.bytes = [];
    this.word = 0;
    this.count = 0;
  }

  put(bits, length) {
    for (let i = length - 1; i >= 0; --i) {
      this.word = (this.word << 1) | ((bits >> i) & 1);
      if (++this.count === 8) this.flush();
    }
  }

  flush() {
    this.bytes.push(this.word);
    if (this.word === 0xFF) this.bytes.push(0);  // a data 0xFF is followed by 0 so it reads as no marker
    this.word = 0;
    this.count = 0;
  }

  // The last byte filled with ones.
  end() {
    if (this.count > 0) this.put(0xFF, 8 - this.count);
    return this.bytes;
  }
}

const segment = (marker, body) => [0xFF, marker, (body.length + 2) >> 8, (body.length + 2) & 0xFF, ...body];

// The bytes of the JPEG of { width, height, rgb } (3 bytes a pixel, rows top-down) at quality 1 to 100.
export function writeJpegRgb(picture, quality = 85) {
  const { width, height } = picture;
  const tables = [scaledTable(LumaTable, quality), scaledTable(ChromaTable, quality)];
  const coded = symbols(blocks(picture, tables));
  const huffman = [0, 1, 2, 3].map(table => {
    const counts = new Map();
    for (const [t, symbol] of coded) if (t === table) counts.set(symbol, (counts.get(symbol) ?? 0) + 1);
    return huffmanTable(counts);
  });
  const writer = new BitWriter(), lookup = huffman.map(codes);
  for (const [table, symbol, size, bits] of coded) {
    const [code, length] = lookup[table].get(symbol);
    writer.put(code, length);
    writer.put(bits, size);
  }
  const data = writer.end();
  return Uint8Array.from([
    0xFF, 0xD8,
    ...segment(0xE0, [0x4A, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]),
    ...segment(0xDB, tables.flatMap((table, id) => [id, ...ZigZag.map(at => table[at])])),
    ...segment(0xC0, [8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]),
    ...segment(0xC4, huffman.flatMap(({ bits, values }, i) => [[0x00, 0x10, 0x01, 0x11][i], ...bits, ...values])),
    ...segment(0xDA, [3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]),
    ...data,
    0xFF, 0xD9,
  ]);
}
