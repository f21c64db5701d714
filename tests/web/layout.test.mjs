// The picture's scale rule: whole device pixels per show pixel where they fill the room well enough, else the room.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { layout, pictureScale } from '../../web/layout.js';

test('the largest whole number of device pixels that fits, or the room where that leaves most of it empty', () => {
  const cases = [
    // room in device pixels, scale
    [[1300, 1000], 2],            // a desktop window: 1280x960
    [[1920, 1080], 2],            // a wide screen: the height bounds it
    [[2532 - 116 * 3, 1170], 2],  // a phone on its side beside its buttons: 82% of the height
    [[1170, 2532 - 140 * 3], 1170 / 640],  // a phone upright: one device pixel would fill 55% of the width
    [[1000, 1500], 1000 / 640],   // a tall window: 64% and 32%
    [[1300, 480 * 1.4], 1],       // one device pixel, but 71% of the height
    [[320, 240], 0.5],            // a room smaller than the picture
  ];
  for (const [[width, height], scale] of cases)
    assert.equal(pictureScale(width, height), scale, `${width}x${height}`);
});

test('edges on device pixels, the buttons below the picture when upright and beside it otherwise', () => {
  const upright = layout(390, 844, 3, true), side = layout(844, 390, 3, true), desk = layout(1300, 1000, 1, false);
  for (const { picture } of [upright, side, desk])
    for (const edge of [picture.left, picture.top]) assert.ok(Math.abs(edge * 3 - Math.round(edge * 3)) < 1e-9);
  assert.deepEqual([upright.picture.width, upright.controls.top], [390, upright.picture.top + upright.picture.height]);
  assert.equal(side.controls.left, side.picture.left + side.picture.width);
  assert.ok(side.whole && side.picture.left + side.picture.width + side.controls.width <= 844);
  assert.equal(desk.controls, null);
});
