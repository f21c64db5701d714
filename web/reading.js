// The invitation's pages as the page's own text: laid out for a small screen (paragraphs flow, lists hang,
// headings keep their decoration) and for screen readers (the decoration hidden, spaced-out letters read as one
// word). The same text is the reading view, one page at a time, at a size a phone reads comfortably.

const Decoration = '[-=*.:\\[\\]~_#<>|]{2,}';  // a bullet or a full stop is not decoration
const Heading = new RegExp(`^\\s*(${Decoration})\\s*(.*?\\p{L}.*?)\\s*(${Decoration})\\s*$`, 'u');
// Four letters or more one space apart, read as the word; a run of dots or dashes (a leader), not read.
const Spaced = /(?<!\S)(?:\p{L} ){3,}\p{L}(?!\S)|[.:=*_~-]{4,}/gu;
// What starts a hanging line: a bullet, a number, a label in capitals or a time, and the spaces after it.
const Marker = /^(?:[*-]|\d+\.|\p{Lu}[\p{Lu}']*:|\d{1,2}:\d\d)\s+/u;
const Centred = 6;  // a block whose lines all start this far in is set in the middle

// A page's text as its blocks (the runs of lines between blank ones), each a list of items:
// { kind: 'heading', before, text, after }, { kind: 'paragraph', text } (lines that flow),
// { kind: 'line', text, indent, hang } (indent and hang in characters) or { kind: 'centred', text }.
export function pageBlocks(page) {
  return page.split('\n').reduce(splitBlocks, [[]]).filter(lines => lines.length > 0).map(lines => {
    const centred = lines.every(line => indentOf(line) >= Centred);
    const items = [];
    for (const line of lines) {
      const heading = line.match(Heading);
      if (heading) items.push({ kind: 'heading', before: heading[1], text: heading[2], after: heading[3] });
      else if (centred) items.push({ kind: 'centred', text: line.trim() });
      else addLine(items, items.at(-1), line);
    }
    return items;
  });
}

function splitBlocks(blocks, line) {
  if (line.trim() === '') blocks.push([]);
  else blocks.at(-1).push(line.replace(/\s+$/, ''));
  return blocks;
}

const indentOf = line => line.length - line.trimStart().length;

function push(items, item) {
  items.push(item);
  return item;
}

// A line joins the paragraph or hanging line before it, or starts an item of its own.
function addLine(items, last, line) {
  const indent = indentOf(line), text = line.trim();
  if (last?.kind === 'paragraph' && indent === 0) {
    last.text += ` ${text}`;
    return last;
  }
  if (last?.kind === 'line' && last.hang > 0 && indent === last.indent + last.hang) {
    last.text += ` ${text}`;
    return last;
  }
  if (indent === 0) return push(items, { kind: 'paragraph', text });
  return push(items, { kind: 'line', text, indent, hang: text.match(Marker)?.[0].length ?? 0 });
}

// Text with its spaced-out words: the look kept for the eye, the word for a screen reader.
function appendText(parent, text) {
  const document = parent.ownerDocument;
  let at = 0;
  for (const match of text.matchAll(Spaced)) {
    parent.append(text.slice(at, match.index));
    parent.append(hiddenFromReaders(document, match[0]));
    if (/\p{L}/u.test(match[0])) parent.append(spoken(document, match[0].replace(/ /g, '')));
    at = match.index + match[0].length;
  }
  parent.append(text.slice(at));
}

function hiddenFromReaders(document, text) {
  const span = document.createElement('span');
  span.setAttribute('aria-hidden', 'true');
  span.textContent = text;
  return span;
}

function spoken(document, text) {
  const span = document.createElement('span');
  span.className = 'spoken';
  span.textContent = text;
  return span;
}

// One page as elements in a container: a division for each block.
export function renderPage(container, page) {
  const document = container.ownerDocument;
  for (const items of pageBlocks(page)) {
    const block = document.createElement('div');
    block.className = 'block';
    for (const item of items) block.append(renderItem(document, item));
    container.append(block);
  }
}

function renderItem(document, item) {
  const element = document.createElement(item.kind === 'heading' ? 'h3' : item.kind === 'paragraph' ? 'p' : 'div');
  element.className = item.kind;
  if (item.kind === 'heading') element.append(hiddenFromReaders(document, `${item.before} `));
  appendText(element, item.text);
  if (item.kind === 'heading') element.append(hiddenFromReaders(document, ` ${item.after}`));
  if (!/[\p{L}\p{N}]/u.test(item.text)) element.setAttribute('aria-hidden', 'true');  // a drawing in letters
  if (item.kind === 'line') {
    element.style.paddingLeft = `${item.indent + item.hang}ch`;
    element.style.textIndent = `-${item.hang}ch`;
  }
  return element;
}

const SwipeLeast = 40;  // CSS pixels a swipe travels across

// The reading view over the show: one page at a time, turned by its buttons, the arrow keys and a swipe.
// parts: { view, text, number, back, forward, close }, all elements; pages: the pages' texts.
// Returns { open(), close(), key(code) }: key takes a key while the view is open, true when it used it.
export function attachReading(parts, pages, { opened, closed }) {
  let at = 0;
  const turn = to => {
    at = Math.min(Math.max(to, 0), pages.length - 1);
    parts.text.replaceChildren();
    renderPage(parts.text, pages[at]);
    parts.text.scrollTop = 0;
    parts.number.textContent = `Strona ${at + 1} z ${pages.length}`;
    parts.back.disabled = at === 0;
    parts.forward.disabled = at === pages.length - 1;
  };
  const open = () => {
    if (!parts.view.hidden) return;
    turn(at);
    parts.view.hidden = false;
    parts.close.focus();
    opened();
  };
  const close = () => {
    if (parts.view.hidden) return;
    parts.view.hidden = true;
    closed();
  };
  parts.back.addEventListener('click', () => turn(at - 1));
  parts.forward.addEventListener('click', () => turn(at + 1));
  parts.close.addEventListener('click', close);
  let from = null;
  parts.text.addEventListener('pointerdown', event => { from = event.isPrimary ? event : null; });
  parts.text.addEventListener('pointercancel', () => { from = null; });
  parts.text.addEventListener('pointerup', event => {
    if (!from || event.pointerId !== from.pointerId) return;
    const dx = event.clientX - from.clientX, dy = event.clientY - from.clientY;
    from = null;
    if (Math.abs(dx) >= SwipeLeast && Math.abs(dx) > 1.5 * Math.abs(dy)) turn(at + (dx < 0 ? 1 : -1));
  });
  const keys = { ArrowLeft: () => turn(at - 1), ArrowRight: () => turn(at + 1), Escape: close };
  return { open, close, key: code => (keys[code] ? (keys[code](), true) : false) };
}
