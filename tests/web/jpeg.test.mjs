// The start picture's JPEG code tables: lengths the format can hold whatever the counts (the picture itself is
// decoded by Chromium and held against the show's first frame in site.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { huffmanTable } from '../../web/jpeg.mjs';

// The share of the code space the lengths take: below 1 when no code is all ones.
const kraft = bits => bits.reduce((sum, count, i) => sum + count / 2 ** (i + 1), 0);

test('Huffman tables: at most 16 bits a code, one code a symbol, none all ones, the commonest shortest', () => {
  const fibonacci = [1, 1];
  while (fibonacci.length < 40) fibonacci.push(fibonacci.at(-1) + fibonacci.at(-2));  // codes of 39 bits unfolded
  const cases = [
    ['one symbol', new Map([[7, 5]])],
    ['two alike', new Map([[0, 3], [1, 3]])],
    ['skewed counts', new Map(fibonacci.map((count, symbol) => [symbol, count]))],
    ['a full alphabet', new Map(Array.from({ length: 256 }, (_, symbol) => [symbol, 1 + (symbol % 13)]))],
  ];
  for (const [what, counts] of cases) {
    const { bits, values } = huffmanTable(counts);
    assert.equal(bits.length, 16, what);
    assert.equal(bits.reduce((a, b) => a + b), counts.size, `${what}: a code for every symbol`);
    assert.deepEqual([...values].sort((a, b) => a - b), [...counts.keys()].sort((a, b) => a - b), what);
    assert.ok(kraft(bits) < 1, `${what}: no code of all ones`);
    const commonest = [...counts].sort((a, b) => b[1] - a[1])[0][0];
    assert.equal(values[0], commonest, `${what}: the commonest symbol first`);
  }
});
