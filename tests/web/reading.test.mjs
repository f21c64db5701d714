// The pages' text laid out for a small screen: what flows, what hangs, what is a heading.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageBlocks } from '../../web/reading.js';

test('paragraphs flow, lists and labels hang, decorated lines are headings, indented blocks are centred', () => {
  const cases = [
    ['Jesień za oknem,\ndeszcz i buro.', [{ kind: 'paragraph', text: 'Jesień za oknem, deszcz i buro.' }]],
    [' .:[ WITAJCIE ]:.:.:.:', [{ kind: 'heading', before: '.:[', text: 'WITAJCIE', after: ']:.:.:.:' }]],
    ['   -=*  Z A P R O S Z E N I E  *=-',
      [{ kind: 'heading', before: '-=*', text: 'Z A P R O S Z E N I E', after: '*=-' }]],
    // A bullet ending in a full stop is no heading; its second line joins it.
    ['  * stoły i krzesła,\n    dla wszystkich.',
      [{ kind: 'line', text: '* stoły i krzesła, dla wszystkich.', indent: 2, hang: 2 }]],
    ['  KIEDY:  od piątku,\n          do niedzieli.',
      [{ kind: 'line', text: 'KIEDY:  od piątku, do niedzieli.', indent: 2, hang: 8 }]],
    // Lines of a timetable stay lines; one less indented is not a continuation.
    ['   16:00  otwarcie\n    1:00  sieć',
      [{ kind: 'line', text: '16:00  otwarcie', indent: 3, hang: 7 },
        { kind: 'line', text: '1:00  sieć', indent: 4, hang: 6 }]],
    ['          komputerowe party\n            w Knotowicach',
      [{ kind: 'centred', text: 'komputerowe party' }, { kind: 'centred', text: 'w Knotowicach' }]],
  ];
  for (const [page, items] of cases) assert.deepEqual(pageBlocks(page), [items], JSON.stringify(page));
  assert.equal(pageBlocks('\n\na\n\n\nb\n').length, 2, 'blank lines part blocks, however many');
});
