// The whole invitation as one invitation.html, to pass on as a file (an e-mail attachment, a USB stick), as the
// original was passed on as one program: the page's scripts as one script, the show's program and its data in
// the page, opened from a disk with no server. A page from a disk gets no audio worklet, so it plays without
// the music, and says so. Called by lantern-site.mjs for --single-file.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { StartImage } from './site-page.mjs';

// The page's modules, each after those it imports.
const Modules = ['pacing.js', 'layout.js', 'touch.js', 'reading.js', 'page.js'];
const Embedded = [['lantern.wasm', 'base64'], ['lantern.data', 'base64'], ['lantern-data.js', 'text'],
  ['lantern.js', 'text']];
export const SingleFile = 'invitation.html';

// The names a module exports: its exported functions and each name of an exported declaration list.
function exportsOf(source) {
  const names = [];
  for (const [, kind, rest] of source.matchAll(/^export (function|const|let) (.*)$/gm)) {
    if (kind === 'function') names.push(rest.match(/^[\w$]+/)[0]);
    else names.push(...[...rest.matchAll(/(?:^|,\s*)([\w$]+)\s*=/g)].map(match => match[1]));
  }
  return names;
}

// The modules as one classic script: each in a function of its own, its imports taken from the ones before.
export function bundle(sources) {
  const parts = Object.entries(sources).map(([name, source]) => {
    const body = source
      .replace(/^import \{([^}]*)\} from '\.\/([\w-]+\.js)';$/gm,
        (_, names, from) => `const {${names}} = modules['${from}'];`)
      .replace(/^export (?=function|const|let)/gm, '');
    return `modules['${name}'] = (() => {\n${body}\nreturn { ${exportsOf(source).join(', ')} };\n})();`;
  });
  return `(() => {\n'use strict';\nconst modules = {};\n${parts.join('\n')}\n})();`;
}

// A script's text as it may stand inside a script element.
const inline = text => text.replace(/<\/(script)/gi, '<\\/$1');

export function writeSingleFile(site) {
  const read = name => readFileSync(join(site, name));
  const sources = Object.fromEntries(Modules.map(name => [name, read(name).toString()]));
  const files = Embedded.map(([name, form]) => `<script type="text/plain" data-file="${name}" data-form="${form}">${
    form === 'base64' ? read(name).toString('base64') : inline(read(name).toString())}</script>`).join('\n');
  const icon = `data:image/png;base64,${read('icon-32.png').toString('base64')}`;
  const page = read('index.html').toString()
    .replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">/, () =>
      `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline' ${
        "'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'"}">`)
    .replace(/<link rel="(manifest|apple-touch-icon)"[^>]*>\n/g, '')
    .replace(/<link rel="icon"[^>]*>/, () => `<link rel="icon" href="${icon}">`)
    .replace(`src="${StartImage}"`, () => `src="data:image/jpeg;base64,${read(StartImage).toString('base64')}"`)
    .replace('<script type="module" src="page.js"></script>', () =>
      `${files}\n<script>\n${inline(bundle(sources))}\n</script>`);
  writeFileSync(join(site, SingleFile), page);
}
