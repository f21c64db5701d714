// The site assembler: an invitation's whole static site from the prebuilt player (the folder this file is in)
// and a DATA folder, and nothing else: no compiler, no emscripten. Started by lantern-site, which gives the
// folder of the tools it calls (lantern-unpack for the text, lantern-capture for the link's picture,
// lantern-pack to check DATA's captions and site lines again).
//
//   node lantern-site.mjs --data DATA --out SITE --tools BIN [--url ADDRESS]
import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync,
  symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { finishSite, makeCard } from './finish-site.mjs';
import { writeJpegRgb } from './jpeg.mjs';
import { readPngRgb } from './png.mjs';
import { writeSingleFile } from './single-file.mjs';
import { Counted, DefaultTitle, PlayerFiles, PreviewImage, StartImage, StartQuality, packData, readCaptions,
  readSiteText, sitePage } from './site-page.mjs';

const StartFrame = 1;  // the loading screen's first frame, the logo alone: what the start screen shows
const MainPageFrame = 150;  // the main page settled, the text window open at page 1
const player = dirname(fileURLToPath(import.meta.url));

class Stop extends Error {}
class UsageError extends Stop {}  // exit 2, as every tool's
const stop = line => { throw new Stop(line); };
const usage = line => { throw new UsageError(`${line} (see --help)`); };

function options() {
  try {
    const { values } = parseArgs({ options: {
      data: { type: 'string' }, out: { type: 'string' }, url: { type: 'string' }, tools: { type: 'string' },
      'single-file': { type: 'boolean' },
    } });
    for (const name of ['data', 'out', 'tools']) if (!values[name]) usage(`needs --${name}`);
    if (values.url && !/^https?:\/\/./.test(values.url)) usage(`--url ${values.url} is not an address (https://...)`);
    return values;
  } catch (error) {
    if (error instanceof Stop) throw error;
    return usage(error.message.split('\n')[0]);
  }
}

// A name in a folder, matched without regard to letter case as the show matches it; null when there is none.
function entry(folder, name) {
  const found = readdirSync(folder).find(e => e.toLowerCase() === name.toLowerCase());
  return found ? join(folder, found) : null;
}

// Every file below DATA, in one order whatever the file system's, as the show's file system gets them.
function dataFiles(data, folder = data) {
  return readdirSync(folder, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name))
    .flatMap(e => (e.isDirectory() ? dataFiles(data, join(folder, e.name))
      : e.isFile() ? [{ path: `DATA/${relative(data, join(folder, e.name))}`, bytes: readFileSync(join(folder, e.name)) }]
        : []));
}

// The programs it runs run beside the event loop, so that a signal is taken at once (and passed on to them).
const children = new Set();
function run(file, args) {
  return new Promise((done, failed) => {
    const child = execFile(file, args, { encoding: 'buffer', maxBuffer: 1 << 20 }, (error, stdout, stderr) => {
      children.delete(child);
      if (error) failed(Object.assign(error, { stderr }));
      else done();
    });
    children.add(child);
  });
}

const tool = (tools, name, args) => run(join(tools, name), args);

async function pages(tools, data, work) {
  const pak = entry(data, 'INVITE.PAK') ?? stop(`${data} has no INVITE.PAK: not a DATA folder`);
  await tool(tools, 'lantern-unpack', ['--text', pak, join(work, 'text.txt')]);
  return readFileSync(join(work, 'text.txt'), 'utf8').split('\f');
}

// The link's picture, the main page with page 1, and the start picture the page shows until the show is in. A
// DATA the show does not start on is refused: its site would offer a start that only fails.
async function pictures(tools, data, work, site) {
  symlinkSync(data, join(work, 'DATA'));
  const frame = number => join(work, 'frames', `frame-${String(number).padStart(5, '0')}.png`);
  try {
    await tool(tools, 'lantern-capture', ['--root', work, '--frames', `${MainPageFrame}`,
      '--png', `${StartFrame},${MainPageFrame}`, '--out', join(work, 'frames')]);
  } catch (error) {
    const cause = error.stderr?.toString().trim().split('\n')[0].replace(/^lantern: /, '');
    stop(`the show does not start on ${data}${cause ? `: ${cause}` : ''}`);
  }
  writeFileSync(join(site, StartImage), writeJpegRgb(readPngRgb(frame(StartFrame)), StartQuality));
  const picture = join(site, PreviewImage);
  copyFileSync(frame(MainPageFrame), picture);
  makeCard(picture);
  return true;
}

async function assemble({ data, out, url, tools, 'single-file': single }, work) {
  data = resolve(data);
  out = resolve(out);
  if (!existsSync(join(player, 'lantern.wasm')))
    stop(`no prebuilt player in ${player} (lantern-tools was built without emscripten)`);
  if (!existsSync(data) || !statSync(data).isDirectory()) stop(`${data} is not a folder`);
  // The site folder is replaced whole: only ever an empty folder or an earlier site.
  if (existsSync(out) && readdirSync(out).length > 0 && !existsSync(join(out, 'lantern.wasm')))
    stop(`${out} is not an earlier site; not replacing it`);
  const site = join(dirname(out), `.${basename(out)}.new-${process.pid}`);
  unfinished.push(site);
  mkdirSync(join(site, 'chiptune3'), { recursive: true });
  try {
    for (const name of PlayerFiles) copyFileSync(join(player, name), join(site, name));
    writeFileSync(join(site, 'lantern.data'), packData(dataFiles(data)));
    const captions = entry(data, 'CAPTIONS.TXT') ?? join(player, 'captions.txt');  // the show's built-in ones
    const siteText = entry(data, 'SITE.TXT');
    // Checked again as the show checks its files: what the tool would refuse is never put on the page.
    for (const [file, option] of [[entry(data, 'CAPTIONS.TXT'), '--captions'], [siteText, '--site']])
      if (file) await tool(tools, 'lantern-pack', ['--quiet', option, file, '/dev/null']);
    const text = siteText ? readSiteText(readFileSync(siteText, 'utf8')) : {};
    const address = url && url.replace(/\/?$/, '/');
    const image = await pictures(tools, data, work, site) &&
      (address ? new URL(PreviewImage, address).href : PreviewImage);
    if (!address) console.error('lantern-site: warning: no --url, so a shared link has no address of its own to show');
    const sizes = Object.fromEntries(Counted.map(name => [name, statSync(join(site, name)).size]));
    writeFileSync(join(site, 'index.html'), sitePage({
      template: readFileSync(join(player, 'index.html'), 'utf8'), pages: await pages(tools, data, work),
      captions: readCaptions(readFileSync(captions, 'utf8')),
      site: text, sizes, image, url: address, start: StartImage,
    }));
    finishSite({ site, player, title: text.title || DefaultTitle });
    if (single) writeSingleFile(site);
    rmSync(out, { recursive: true, force: true });
    renameSync(site, out);
  } finally {
    rmSync(site, { recursive: true, force: true });
  }
  const size = folder => readdirSync(folder, { withFileTypes: true }).reduce((sum, e) =>
    sum + (e.isDirectory() ? size(join(folder, e.name)) : statSync(join(folder, e.name)).size), 0);
  console.log(`site in ${out}: ${size(out)} bytes`);
}

const work = mkdtempSync(join(tmpdir(), 'lantern-site-'));
const unfinished = [work];
// A signal ends the run with nothing half made: the site as it was, no temporary folder.
for (const [signal, number] of [['SIGHUP', 1], ['SIGINT', 2], ['SIGTERM', 15]])
  process.on(signal, () => {
    for (const child of children) child.kill(signal);
    for (const folder of unfinished) rmSync(folder, { recursive: true, force: true });
    process.exit(128 + number);
  });
try {
  await assemble(options(), work);
} catch (error) {
  const line = error instanceof Stop ? error.message
    : error.stderr?.length ? error.stderr.toString().trim().split('\n')[0] : error.message.split('\n')[0];
  console.error(line.startsWith('lantern-') ? line : `lantern-site: ${line}`);
  process.exitCode = error instanceof UsageError ? 2 : 1;
} finally {
  rmSync(work, { recursive: true, force: true });
}
