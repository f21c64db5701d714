// A folder as a zip, byte for byte the zip the studio writes of the same files (site-bytes.mjs's writer, on the
// player's pako). Run by lantern-make --zip for the site, DATA and the invitation folder.
//
//   node lantern-zip.mjs --from DIR --out FILE.zip [--under NAME] [--invitation]
//     --under NAME    the files' paths start NAME/ (DATA/ for the desktop program's folder)
//     --invitation    an invitation folder as the studio opens one: its out/ and hidden files left out
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { parseArgs } from 'node:util';
import * as pako from './pako.mjs';
import { writeZip } from './site-bytes.mjs';

const Usage = `Usage: node lantern-zip.mjs --from DIR --out FILE.zip [--under NAME] [--invitation]
Writes every file below DIR into FILE.zip as the studio writes its zips: in path order, fixed times.
  --under NAME    the paths in the zip start NAME/
  --invitation    leave out DIR/out/ and hidden files, as the studio does when it opens an invitation folder
  -h, --help      show this help`;

function options() {
  const { values } = parseArgs({ options: {
    from: { type: 'string' }, out: { type: 'string' }, under: { type: 'string' }, invitation: { type: 'boolean' },
    help: { type: 'boolean', short: 'h' },
  } });
  if (!values.help) for (const name of ['from', 'out']) if (!values[name]) throw new Error(`needs --${name} (see --help)`);
  return values;
}

// { path: bytes } of the folder's files.
function folderFiles({ from, under, invitation }) {
  const files = {};
  for (const entry of readdirSync(from, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = relative(from, join(entry.parentPath ?? entry.path, entry.name));
    if (invitation && (path.startsWith('out/') || path.split('/').some(part => part.startsWith('.')))) continue;
    files[under ? `${under}/${path}` : path] = readFileSync(join(from, path));
  }
  return files;
}

let values;
try {
  values = options();
} catch (error) {
  console.error(`lantern-zip: ${error.message.split('\n')[0]}`);
  process.exit(2);
}
if (values.help) {
  console.log(Usage);
  process.exit(0);
}
try {
  writeFileSync(values.out, writeZip(folderFiles(values), pako));
} catch (error) {
  console.error(`lantern-zip: ${error.message.split('\n')[0]}`);
  process.exitCode = 1;
}
