// The invitation folder as the studio holds it: file paths (as lantern-make names them) to bytes, and the views
// the studio edits (the text's pages, the caption lines) read from and written back into those files.
export const TextFile = 'text/invite.txt';
export const CaptionsFile = 'text/captions.txt';
export const CreditsFile = 'text/credits.txt';
export const PageCount = 12;

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: false, ignoreBOM: true });

export const textOf = bytes => decoder.decode(bytes ?? new Uint8Array());
export const bytesOf = text => encoder.encode(text);

// The pages of the text, split at its form feeds; each page is the text after its form feed, so a page's first
// line is the rest of the form feed's line. Pages past the last form feed are empty.
export function splitPages(text) {
  const pages = text.split('\f');
  while (pages.length < PageCount) pages.push('');
  return pages;
}

export const joinPages = pages => pages.join('\f');

// The line of the file that a page's first line is on (1-based).
export function firstLineOfPage(pages, index) {
  let line = 1;
  for (let k = 0; k < index; ++k) line += pages[k].split('\n').length - 1;
  return line;
}

// Which page (0-based) a line of the file (1-based) belongs to.
export function pageOfLine(pages, line) {
  for (let k = pages.length - 1; k > 0; --k) if (firstLineOfPage(pages, k) <= line) return k;
  return 0;
}

// A caption line: "x,y | text" or "| text" (centred); '#' lines and blank lines are no caption.
const CaptionLine = /^\s*(?:(-?\d+)\s*,\s*(-?\d+)\s*)?\|\s?(.*)$/;

const isCaption = line => line.trim() !== '' && !line.startsWith('#');

// The caption lines of the source, in order: { line (0-based index into lines), x, y, centred, text }.
export function captionsOf(source) {
  const lines = source.split('\n');
  const list = [];
  lines.forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    if (!isCaption(line)) return;
    const m = CaptionLine.exec(line);
    if (!m) list.push({ line: index, x: '', y: '', centred: false, text: line });
    else list.push({ line: index, x: m[1] ?? '', y: m[2] ?? '', centred: m[1] === undefined, text: m[3] });
  });
  return list;
}

export function captionLine({ x, y, centred, text }) {
  return centred ? `| ${text}` : `${x},${y} | ${text}`;
}

// The source with caption `index` (0-based) written anew; a caption past the last is a new line at the end.
export function setCaption(source, index, caption) {
  const lines = source.split('\n');
  const list = captionsOf(source);
  const crlf = lines.length > 0 && lines[0].endsWith('\r') ? '\r' : '';
  if (index < list.length) {
    lines[list[index].line] = captionLine(caption) + crlf;
  } else {
    const end = lines.length > 0 && lines[lines.length - 1] === '' ? lines.length - 1 : lines.length;
    lines.splice(end, 0, captionLine(caption) + crlf);
  }
  return lines.join('\n');
}

// The source without caption `index` (0-based): its line taken out.
export function removeCaption(source, index) {
  const lines = source.split('\n');
  lines.splice(captionsOf(source)[index].line, 1);
  return lines.join('\n');
}

// The name among the candidates closest to `name`, ignoring case, when it is at most two edits away (a swap of
// two letters is one), as lantern-make finds it; '' when none is.
export function nearMiss(name, candidates) {
  const a = name.toLowerCase();
  let best = '', bestDistance = 3;
  for (const candidate of candidates) {
    const b = candidate.toLowerCase();
    const d = Array.from({ length: a.length + 1 },
      (_, i) => Array.from({ length: b.length + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)));
    for (let i = 1; i <= a.length; ++i) {
      for (let j = 1; j <= b.length; ++j) {
        d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] !== b[j - 1]));
        if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1])
          d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    if (d[a.length][b.length] < bestDistance) {
      bestDistance = d[a.length][b.length];
      best = candidate;
    }
  }
  return best;
}

// What lantern-make says of the folder's files before it packs any: a text file missing, a picture missing (or
// a file almost named as it), a file in gfx/ the invitation does not show. pictures: the table's names.
export function folderProblems(paths, pictures) {
  const problems = [];
  const problem = (path, kind, text) => problems.push({ line: 0, column: 0, kind, text: `${path}: ${kind}: ${text}` });
  for (const file of [TextFile, CaptionsFile, CreditsFile])
    if (!paths.includes(file))
      problem(file, 'error', 'missing: the invitation needs it (lantern-make --init writes one)');
  const wanted = new Set(pictures.map(name => `${name}.png`));
  const inGfx = paths.filter(path => path.startsWith('gfx/') && !path.slice(4).includes('/'))
    .map(path => path.slice(4)).sort();
  const unused = inGfx.filter(name => !wanted.has(name)), missing = [];
  for (const name of wanted) {
    if (inGfx.includes(name)) continue;
    const almost = unused.length > 0 ? nearMiss(name, unused) : '';
    if (almost) {
      problem(`gfx/${almost}`, 'error', `did you mean ${name}?`);
      missing.push(almost);
    } else {
      problem(`gfx/${name}`, 'error', 'missing: the invitation shows every picture');
    }
  }
  for (const name of unused)
    if (!missing.includes(name))
      problem(`gfx/${name}`, 'warning',
        'not a picture the invitation shows (the sample folder has them all); left out');
  return problems;
}
