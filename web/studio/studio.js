// The studio page: an invitation folder edited in the browser, checked as the maker types by lantern-make's own
// checks (compiled to WebAssembly), kept in the browser's storage.
import loadChecks from './studio-checks.js';
import {
  CaptionsFile, CreditsFile, PageCount, TextFile, bytesOf, captionsOf, firstLineOfPage, folderProblems, joinPages,
  pageOfLine,  removeCaption, setCaption, splitPages, textOf,
} from './folder.js';
import { openmptLibrary, playModule, stopModule } from './music.js';
import { loadCodec } from './codec.js';
import { decodePicture, encodePng, fitPicture } from './pictures.js';
import { writeJpegRgb } from './player/jpeg.js';
import { pngRgb, readZip, writeZip } from './player/site-bytes.js';
import { previewCard } from './player/site-files.js';
import { StartQuality } from './player/site-page.js';
import { makeSite } from './site.js';
import { forgetWork, loadWork, saveWork } from './store.js';

const SiteFile = 'text/site.txt';
// What the show prints at the end from a DATA without CREDITS.TXT.
const DefaultCredits = 'Programing + Gfx : VeRtEx\nLtn Logo         : Kolba\nMusic            : Qu4rk\n';
const CaptionCount = 9, CreditCount = 3;
const $ = id => document.getElementById(id);

let checks, pictureTable;
let work = { files: {}, view: { tab: 'text', page: 0 } };

const english = text =>
  Object.assign(document.createElement('span'), { lang: 'en', className: 'en', textContent: text });

function setStatus(polish, englishText) {
  $('status').innerHTML = '';
  $('status').append(polish, ' ', english(englishText));
}

const fileText = path => textOf(work.files[path]);
function setFileText(path, text) {
  work.files[path] = bytesOf(text);
  keep();
}

// Written a moment after the last change, and at once when the page is hidden.
let keepTimer = 0;
function keep() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(() => saveWork(work).catch(e => console.error('studio: cannot keep the work:', e)), 150);
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden' && keepTimer) saveWork(work).catch(() => {});
});

function problemItem(problem, onSelect) {
  const li = document.createElement('li');
  li.className = problem.kind;
  if (onSelect) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = problem.text;
    button.addEventListener('click', () => onSelect(problem));
    li.append(button);
  } else {
    li.textContent = problem.text;
  }
  return li;
}

// --- the text's pages -----------------------------------------------------------------------------------------

// lantern-make's lines, each with the line and column it is about (0 for the whole file).
const MessageForm = /^(.*?):(?:(\d+):(\d+):)? (error|warning|note): /;
function parseMessages(text) {
  return text.split('\n').filter(Boolean).map(line => {
    const m = MessageForm.exec(line);
    return m ? { line: Number(m[2] ?? 0), column: Number(m[3] ?? 0), kind: m[4], text: line }
      : { line: 0, column: 0, kind: 'error', text: line };
  });
}

// A build tool of lantern-make's on a folder file, as its build runs it: { status, messages, output }.
function run(tool, args, path) {
  const result = checks.runTool(tool, [...args, path, 'OUT'].join('\n'), path, work.files[path] ?? new Uint8Array());
  return { ...result, problems: parseMessages(result.messages) };
}

const textProblems = () => run('lantern-pack', ['--quiet'], TextFile).problems;

function renderPageButtons(pages, problems) {
  const box = $('page-buttons');
  box.innerHTML = '';
  for (let k = 0; k < PageCount; ++k) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `${k + 1}`;
    const bad = problems.some(p => p.kind === 'error' && p.line > 0 && pageOfLine(pages, p.line) === k);
    button.setAttribute('aria-label',
      `Strona ${k + 1}${bad ? ', z błędami' : ''} (page ${k + 1}${bad ? ', with errors' : ''})`);
    button.setAttribute('aria-pressed', String(k === work.view.page));
    button.classList.toggle('has-error', bad);
    button.addEventListener('click', () => openPage(k));
    box.append(button);
  }
}

// Each problem beside its line, and all of the page's in the list below.
function renderTextProblems() {
  const pages = splitPages(fileText(TextFile));
  const problems = textProblems();
  renderPageButtons(pages, problems);
  const page = work.view.page, first = firstLineOfPage(pages, page);
  const mine = problems.filter(p => p.line === 0 || pageOfLine(pages, p.line) === page);
  const others = problems.length - mine.length;
  const list = $('page-problems');
  list.innerHTML = '';
  for (const p of mine) list.append(problemItem(p, () => selectLineColumn(p.line - first, p.column)));
  if (others > 0) {
    const li = document.createElement('li');
    li.textContent = `Inne strony: ${others} · other pages: ${others}`;
    list.append(li);
  }
  placeNotes(mine.filter(p => p.line > 0), first);
}

// One note a line, the worst problem first; the whole of them in its tooltip.
function placeNotes(problems, first) {
  const area = $('page-text'), notes = $('page-notes');
  const line = parseFloat(getComputedStyle(area).lineHeight) || 16;
  const top = parseFloat(getComputedStyle(area).paddingTop) || 0;
  const byLine = new Map();
  for (const p of problems) byLine.set(p.line, [...(byLine.get(p.line) ?? []), p]);
  notes.innerHTML = '';
  for (const [at, here] of byLine) {
    here.sort((a, b) => (a.kind === 'error' ? 0 : 1) - (b.kind === 'error' ? 0 : 1));
    const note = document.createElement('div');
    note.className = here[0].kind;
    note.textContent = here.map(p => p.text.replace(/^[^:]*:\d+:\d+: /, `${p.column}: `)).join(' · ');
    note.title = here.map(p => p.text).join('\n');
    note.style.top = `${top + (at - first) * line - area.scrollTop + 1}px`;
    notes.append(note);
  }
}

function selectLineColumn(lineIndex, column) {
  const area = $('page-text');
  const lines = area.value.split('\n');
  let at = 0;
  for (let k = 0; k < lineIndex && k < lines.length; ++k) at += lines[k].length + 1;
  const line = lines[lineIndex] ?? '';
  at += Array.from(line).slice(0, column - 1).join('').length;
  area.focus();
  area.setSelectionRange(at, at);
}

function openPage(k) {
  work.view.page = k;
  $('page-text').value = splitPages(fileText(TextFile))[k];
  $('page-text').scrollTop = 0;
  renderTextProblems();
  keep();
}

$('page-text').addEventListener('input', () => {
  work.view.target = { page: work.view.page + 1 };
  const pages = splitPages(fileText(TextFile));
  pages[work.view.page] = $('page-text').value;
  setFileText(TextFile, joinPages(pages));
  renderTextProblems();
});
$('page-text').addEventListener('scroll', () => renderTextProblems());

// --- captions, credits, the site's title ----------------------------------------------------------------------

function input(type, value, label, onInput) {
  const element = Object.assign(document.createElement('input'), { type, value });
  element.setAttribute('aria-label', label);
  element.addEventListener('input', () => onInput(element));
  return element;
}

// Nine rows, one a photo; a file with more captions shows them too, each with a way to remove it.
function renderCaptions() {
  const list = $('captions');
  list.innerHTML = '';
  const captions = captionsOf(fileText(CaptionsFile));
  for (let k = 0; k < Math.max(CaptionCount, captions.length); ++k) {
    const caption = captions[k] ?? { x: '', y: '', centred: true, text: '' };
    const change = () => {
      work.view.target = { photo: k + 1 };
      setFileText(CaptionsFile, setCaption(fileText(CaptionsFile), k, {
        x: x.value, y: y.value, centred: centred.checked, text: text.value,
      }));
      x.disabled = y.disabled = centred.checked;
      renderCaptionProblems();
    };
    const n = k + 1;
    const text = input('text', caption.text, `Podpis ${n}: tekst (caption ${n}: text)`, change);
    text.className = 'text';
    const x = input('number', caption.x, `Podpis ${n}: x`, change);
    const y = input('number', caption.y, `Podpis ${n}: y`, change);
    const centred = input('checkbox', '', `Podpis ${n}: na środku (caption ${n}: centred)`, change);
    centred.checked = caption.centred;
    x.disabled = y.disabled = caption.centred;
    const centredLabel = document.createElement('label');
    centredLabel.append(centred, 'na środku', english('centred'));
    const row = Object.assign(document.createElement('div'), { className: 'row' });
    row.append(text, 'x', x, 'y', y, centredLabel);
    if (k >= CaptionCount) {
      const remove = Object.assign(document.createElement('button'), { type: 'button', textContent: 'Usuń' });
      remove.append(english('remove'));
      remove.setAttribute('aria-label', `Usuń podpis ${n} (remove caption ${n})`);
      remove.addEventListener('click', () => {
        setFileText(CaptionsFile, removeCaption(fileText(CaptionsFile), k));
        renderCaptions();
      });
      row.append(remove);
    }
    const note = Object.assign(document.createElement('span'), { id: `caption-note-${n}`, className: 'line-note' });
    text.setAttribute('aria-describedby', note.id);
    const li = document.createElement('li');
    li.append(row, note);
    list.append(li);
  }
  renderCaptionProblems();
}

// Beside each field the problems of the file line it stands for, and all of the file's in the list.
function showProblems(problems, notes, lineOf, list) {
  notes.forEach((note, k) => {
    const here = problems.filter(p => p.line > 0 && p.line === lineOf(k));
    note.textContent = here.map(p => p.text.replace(/^[^:]*:\d+:/, '')).join(' · ');
    note.className = `line-note ${here[0]?.kind ?? ''}`;
  });
  list.innerHTML = '';
  for (const p of problems) list.append(problemItem(p));
}

function renderCaptionProblems() {
  const lines = captionsOf(fileText(CaptionsFile)).map(c => c.line + 1);
  showProblems(run('lantern-pack', ['--captions'], CaptionsFile).problems,
    [...document.querySelectorAll('#captions .line-note')], k => lines[k], $('caption-problems'));
}

function renderCredits() {
  const list = $('credits');
  list.innerHTML = '';
  const lines = fileText(CreditsFile).replace(/\n$/, '').split('\n');
  const fields = [];
  for (let k = 0; k < CreditCount; ++k) {
    const field = input('text', (lines[k] ?? '').replace(/\r$/, ''), `Wiersz ${k + 1} (line ${k + 1})`, () => {
      setFileText(CreditsFile, fields.map(f => f.value).join('\n') + '\n');
      renderCreditProblems();
    });
    field.setAttribute('aria-describedby', `credit-note-${k + 1}`);
    fields.push(field);
    const note = Object.assign(document.createElement('span'), { id: `credit-note-${k + 1}`, className: 'line-note' });
    const li = document.createElement('li');
    li.append(field, note);
    list.append(li);
  }
  renderCreditProblems();
}

function renderCreditProblems() {
  showProblems(run('lantern-credits', [], CreditsFile).problems, [...document.querySelectorAll('#credits .line-note')],
    k => k + 1, $('credit-problems'));
}

// text/site.txt: "title: ..." and "description: ..." lines among comments, each written where it stands.
function siteFields() {
  const fields = {};
  for (const line of fileText(SiteFile).split('\n')) {
    const m = /^(title|description):\s?(.*?)\r?$/.exec(line);
    if (m) fields[m[1]] = m[2];
  }
  return fields;
}

function setSiteField(source, name, value) {
  const lines = source === '' ? [] : source.replace(/\n$/, '').split('\n');
  const at = lines.findIndex(line => line.startsWith(`${name}:`));
  const line = `${name}: ${value}`;
  if (value === '') {
    if (at >= 0) lines.splice(at, 1);
  } else if (at >= 0) {
    lines[at] = line;
  } else {
    lines.push(line);
  }
  return lines.length > 0 ? `${lines.join('\n')}\n` : '';
}

function writeSite() {
  let source = setSiteField(fileText(SiteFile), 'title', $('site-title').value);
  source = setSiteField(source, 'description', $('site-description').value.replace(/\s*\n\s*/g, ' '));
  setFileText(SiteFile, source);
  renderSiteProblems();
}
$('site-title').addEventListener('input', writeSite);
$('site-description').addEventListener('input', writeSite);

function renderSiteProblems() {
  const list = $('site-problems');
  list.innerHTML = '';
  if (!work.files[SiteFile]) return;
  for (const p of run('lantern-pack', ['--site'], SiteFile).problems) list.append(problemItem(p));
}

function renderSite() {
  const fields = siteFields();
  $('site-title').value = fields.title ?? '';
  $('site-description').value = fields.description ?? '';
  renderSiteProblems();
}

// --- pictures -------------------------------------------------------------------------------------------------

const picturePath = name => `gfx/${name}.png`;
// What lantern-pack made of each picture file, by path: { bytes (the file it was made of), output, problems }.
const packed = new Map();

// lantern-pack on a picture, as the build runs it (--size and the table's key), on the browser's pixels.
async function packPicture(picture) {
  const path = picturePath(picture.name), bytes = work.files[path];
  if (packed.get(path)?.bytes === bytes) return packed.get(path);
  const decoded = bytes && await decodePicture(bytes);
  checks.setPicture(path, decoded?.width ?? 0, decoded?.height ?? 0, decoded?.rgba ?? new Uint8Array(),
    decoded?.reducedFrom16Bits ?? false);
  const key = picture.key ? ['--key', picture.key] : [];
  const result = bytes ? run('lantern-pack', ['--quiet', '--size', `${picture.width}x${picture.height}`, ...key], path)
    : { output: null, problems: [] };
  packed.set(path, { bytes, ...result });
  return packed.get(path);
}

const kilobytes = n => `${(n / 1024).toFixed(1)} kB`;

async function renderPictureSlot(picture) {
  const item = $(`picture-${picture.name}`);
  const path = picturePath(picture.name);
  const img = item.querySelector('img');
  URL.revokeObjectURL(img.src);
  img.src = work.files[path] ? URL.createObjectURL(new Blob([work.files[path]], { type: 'image/png' })) : '';
  const result = await packPicture(picture);
  item.querySelector('.packed').textContent = result.output
    ? `spakowany · packed: ${kilobytes(result.output.length)}` : '';
  const list = item.querySelector('.problems');
  list.innerHTML = '';
  for (const p of result.problems) list.append(problemItem(p));
}

function renderFolderProblems() {
  const list = $('folder-problems');
  list.innerHTML = '';
  for (const p of folderProblems(Object.keys(work.files), pictureTable.map(p => p.name))) list.append(problemItem(p));
}

function renderPictures() {
  const list = $('pictures');
  list.innerHTML = '';
  renderFolderProblems();
  for (const picture of pictureTable) {
    const item = document.createElement('li');
    item.id = `picture-${picture.name}`;
    const size = `${picture.width}×${picture.height}`;
    const heading = Object.assign(document.createElement('h2'), { textContent: `${picture.name} · ${size}` });
    const img = Object.assign(document.createElement('img'), { alt: `${picture.name} (${size})` });
    // a small picture at a whole scale, its pixels sharp
    const scale = Math.max(1, Math.floor(Math.min(320 / picture.width, 120 / picture.height)));
    img.style.width = `${picture.width * scale}px`;
    const chooser = document.createElement('label');
    chooser.className = 'button';
    const file = Object.assign(document.createElement('input'), { type: 'file', accept: 'image/png,image/jpeg' });
    file.setAttribute('aria-label', `Nowy obraz ${picture.name} (a new picture for ${picture.name})`);
    file.addEventListener('change', () => {
      if (file.files[0]) offerPicture(picture, file.files[0]);
      file.value = '';
    });
    chooser.append('Wybierz plik', english('choose a file'), file);
    item.append(heading, img, Object.assign(document.createElement('p'), { className: 'packed' }), chooser,
      Object.assign(document.createElement('ul'), { className: 'problems' }));
    item.addEventListener('dragover', event => { event.preventDefault(); item.classList.add('dropping'); });
    item.addEventListener('dragleave', () => item.classList.remove('dropping'));
    item.addEventListener('drop', event => {
      item.classList.remove('dropping');
      const dropped = event.dataTransfer.files[0];
      if (!dropped) return;
      event.preventDefault();
      event.stopPropagation();
      offerPicture(picture, dropped);
    });
    list.append(item);
  }
}

// Packing every picture takes a moment: done when the pictures are looked at, one after another.
async function renderPictureSlots() {
  for (const picture of pictureTable) await renderPictureSlot(picture);
}

async function takePicture(picture, fitted, original) {
  const path = picturePath(picture.name);
  work.files[path] = original ?? await encodePng(fitted);
  if (picture.photo) work.view.target = { photo: picture.photo };
  keep();
  renderFolderProblems();
  await renderPictureSlot(picture);
  setStatus(`Nowy obraz ${picture.name}.`, `A new picture for ${picture.name}.`);
}

function showOnCanvas(canvas, { width, height, rgba }) {
  Object.assign(canvas, { width, height });
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
}

// A PNG of the slot's size is taken as it is; any other picture is offered scaled and cropped to the size.
async function offerPicture(picture, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const decoded = await decodePicture(bytes, file.type || 'image/png');
  if (!decoded) {
    setStatus(`${file.name}: to nie jest obraz PNG ani JPEG.`, `${file.name}: not a PNG or JPEG picture.`);
    return;
  }
  const isPng = bytes[0] === 0x89 && bytes[1] === 0x50;
  if (decoded.width === picture.width && decoded.height === picture.height)
    return takePicture(picture, decoded, isPng ? bytes : undefined);
  const dialog = $('fit-dialog');
  const size = `${picture.width}×${picture.height}`;
  $('fit-heading').textContent =
    `${file.name}: ${decoded.width}×${decoded.height}, ${picture.name} ma ${size} · ${picture.name} is ${size}`;
  const fit = how => fitPicture(decoded, picture.width, picture.height, how);
  const fits = { scale: fit('scale'), crop: fit('crop') };
  showOnCanvas($('fit-scale'), fits.scale);
  showOnCanvas($('fit-crop'), fits.crop);
  $('fit-scale').setAttribute('aria-label', `${file.name}, przeskalowany (scaled)`);
  $('fit-crop').setAttribute('aria-label', `${file.name}, przycięty (cropped)`);
  const choice = await new Promise(done => {
    $('take-scale').onclick = () => done('scale');
    $('take-crop').onclick = () => done('crop');
    $('fit-cancel').onclick = () => done(null);
    dialog.onclose = () => done(null);
    dialog.showModal();
  });
  dialog.close();
  if (choice) await takePicture(picture, fits[choice]);
}

// --- music ----------------------------------------------------------------------------------------------------

// The module lantern-make takes, its check and summary as lantern-own-module prints them.
async function renderMusic() {
  const modules = folderModules();
  const others = Object.keys(work.files).filter(path => path.startsWith('music/') && !modules.includes(path));
  $('music-name').textContent = modules.length === 1 ? modules[0].slice(6)
    : modules.length === 0 ? 'Skomponowana muzyka · the composed music' : modules.map(m => m.slice(6)).join(', ');
  $('music-remove').disabled = modules.length === 0 && others.length === 0;
  // The last module's lines go at once: they are not this one's.
  $('music-summary').textContent = '';
  $('music-problems').innerHTML = '';
  const problems = others.map(path => ({ kind: 'warning',
    text: `${path}: warning: not a module libopenmpt plays (.xm, .mod, .s3m, .it, ...); left out` }));
  let summary = '';
  if (modules.length > 1) {
    const names = modules.map(m => m.slice(6)).sort().join(' ');
    problems.push({ kind: 'error', text: `music: error: ${modules.length} modules (${names}): keep one` });
  } else if (modules.length === 1) {
    checks.openmpt ??= await openmptLibrary();
    const result = run('lantern-own-module', [], modules[0]);
    problems.push(...result.problems);
    summary = result.printed.trim();
  }
  $('music-summary').textContent = summary;
  const list = $('music-problems');
  list.innerHTML = '';
  for (const p of problems) list.append(problemItem(p));
  return problems;
}

async function takeModule(file) {
  for (const path of Object.keys(work.files)) if (path.startsWith('music/')) delete work.files[path];
  work.files[`music/${file.name}`] = new Uint8Array(await file.arrayBuffer());
  keep();
  stopModule();
  await renderMusic();
  setStatus(`Nowa muzyka: ${file.name}.`, `New music: ${file.name}.`);
}

$('music-file').addEventListener('change', event => {
  if (event.target.files[0]) takeModule(event.target.files[0]);
  event.target.value = '';
});
$('music-drop').addEventListener('dragover', event => {
  event.preventDefault();
  $('music-drop').classList.add('dropping');
});
$('music-drop').addEventListener('dragleave', () => $('music-drop').classList.remove('dropping'));
$('music-drop').addEventListener('drop', event => {
  $('music-drop').classList.remove('dropping');
  const file = event.dataTransfer.files[0];
  if (!file) return;
  event.preventDefault();
  event.stopPropagation();
  takeModule(file);
});
$('music-play').addEventListener('click', () => {
  const modules = folderModules();
  playModule(modules.length === 1 ? work.files[modules[0]] : composedMusic)
    .catch(error => setStatus('Nie da się odtworzyć muzyki.', `The music cannot play: ${error.message}`));
});
$('music-stop').addEventListener('click', () => stopModule());
$('music-remove').addEventListener('click', () => {
  for (const path of Object.keys(work.files)) if (path.startsWith('music/')) delete work.files[path];
  keep();
  stopModule();
  renderMusic();
});

// --- DATA and the exports -------------------------------------------------------------------------------------

let composedMusic, moduleExtensions;

// The folder's module: the one file of music/ in a format libopenmpt plays; others are left out.
function folderModules() {
  return Object.keys(work.files).filter(path => path.startsWith('music/') && !path.slice(6).includes('/') &&
    moduleExtensions.includes(path.split('.').pop().toLowerCase()));
}

// DATA as lantern-make makes it, by the same tools: { files: { 'DATA/...': bytes }, problems }; no files when
// any problem is an error.
async function makeData() {
  const files = {}, problems = folderProblems(Object.keys(work.files), pictureTable.map(p => p.name));
  const take = (name, result) => {
    problems.push(...result.problems);
    if (result.output) files[`DATA/${name}`] = result.output;
  };
  for (const picture of pictureTable) take(`GFX/${picture.name}.PAK`, await packPicture(picture));
  take('INVITE.PAK', run('lantern-pack', ['--quiet'], TextFile));
  take('CAPTIONS.TXT', run('lantern-pack', ['--quiet', '--captions'], CaptionsFile));
  if (work.files[SiteFile]) take('SITE.TXT', run('lantern-pack', ['--quiet', '--site'], SiteFile));
  take('CREDITS.TXT', run('lantern-credits', [], CreditsFile));
  const modules = folderModules();
  problems.push(...await renderMusic());
  files['DATA/MUSIC/LANTERN_.XM'] = modules.length === 1 ? work.files[modules[0]] : composedMusic;
  return { files: problems.some(p => p.kind === 'error') ? null : files, problems };
}

function download(name, bytes) {
  const link = Object.assign(document.createElement('a'), {
    href: URL.createObjectURL(new Blob([bytes], { type: 'application/zip' })), download: name,
  });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function showExportProblems(problems) {
  const list = $('export-problems');
  list.innerHTML = '';
  for (const p of problems) list.append(problemItem(p));
}

$('export-folder').addEventListener('click', async () => {
  download('invitation.zip', writeZip(work.files, (await loadCodec()).pako));
  setStatus('Zapisano folder zaproszenia.', 'The invitation folder is saved.');
});

$('export-data').addEventListener('click', async () => {
  const data = await makeData();
  showExportProblems(data.problems);
  if (!data.files) {
    setStatus('DATA nie powstało: popraw błędy.', 'DATA was not made: fix the errors.');
    return;
  }
  download('DATA.zip', writeZip(data.files, (await loadCodec()).pako));
  setStatus('Zapisano DATA.', 'DATA is saved.');
});

// --- the preview and the site ---------------------------------------------------------------------------------

const PreviewCache = 'lantern-studio-preview';
const Types = { html: 'text/html; charset=utf-8', js: 'text/javascript', wasm: 'application/wasm', png: 'image/png' };
const MainPageFrame = 150;  // the main page settled, page 1 open: the link's picture, as lantern-site takes it

// The text's pages as the site shows them: INVITE.PAK unpacked by lantern-unpack --text.
function sitePages(data) {
  const pak = 'DATA/INVITE.PAK';
  const result = checks.runTool('lantern-unpack', `--text\n${pak}\nOUT`, pak, data[pak]);
  return textOf(result.output).split('\f');
}

// The key scripts of lantern-make --page and --photo: each key tapped at its show frame.
function keysFor(target) {
  const keys = [];
  if (target.photo) {
    keys.push({ code: 'F3', frame: 60 });
    for (let k = 1; k < target.photo; ++k) keys.push({ code: 'ArrowRight', frame: 100 + 20 * k });
  } else {
    for (let k = 1; k < (target.page ?? 1); ++k) keys.push({ code: 'ArrowRight', frame: 60 + 20 * k });
  }
  return keys;
}

const previewFrame = () => $('preview');
const showFrames = () => previewFrame().contentWindow?.lantern?.frames ?? 0;

// False when another preview started meanwhile, or the show ended before the frame (it did not start on the data).
function untilFrame(frame, run) {
  return new Promise(done => {
    const look = () => (run !== previewRun || previewFrame().contentWindow?.lantern?.ended ? done(false)
      : showFrames() >= frame ? done(true) : requestAnimationFrame(look));
    look();
  });
}

function untilReady(run) {
  return new Promise(done => {
    const look = () => {
      if (run !== previewRun) return done(false);
      const frame = previewFrame().contentWindow;
      const prompt = frame?.location.search === `?run=${run}` && frame.document.getElementById('prompt');
      return prompt && !prompt.hidden ? done(true) : setTimeout(look, 30);
    };
    look();
  });
}

function tapKey(code) {
  const body = previewFrame().contentDocument.body;
  for (const type of ['keydown', 'keyup'])
    body.dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true }));
}

// The site of the folder as it is now: { problems, site } (no site when DATA has errors; they are listed); with
// the link's picture (and the start picture), the site to export, with its precompressed copies.
async function siteNow(preview = null, start = null) {
  const data = await makeData();
  const list = $('preview-problems');
  list.innerHTML = '';
  for (const p of data.problems.filter(p => p.kind === 'error')) list.append(problemItem(p));
  const site = data.files &&
    await makeSite({ data: data.files, pages: sitePages(data.files), preview, start, precompressed: preview !== null });
  return { problems: data.problems, site };
}

// The site in the preview's cache; a file the last preview had already is left as it is.
const cached = new Map();
async function cacheSite(site) {
  const cache = await caches.open(PreviewCache);
  await Promise.all(Object.entries(site).filter(([name, bytes]) => cached.get(name) !== bytes).map(([name, bytes]) => {
    cached.set(name, bytes);
    return cache.put(new URL(`studio/preview/${name}`, location.href).href,
      new Response(bytes, { headers: { 'content-type': Types[name.split('.').pop()] ?? 'application/octet-stream' } }));
  }));
}

let previewRun = 0, previewTimer = 0, readyPicture = null;
// The show on the folder's data, opened at what was edited last (or from its first frame, with music).
async function startPreview(target, { fromStart = false } = {}) {
  const run = ++previewRun;
  if (!window.caches || !navigator.serviceWorker) {
    $('preview-state').textContent = 'Podgląd działa tylko na stronie https (albo 127.0.0.1). · ' +
      'The preview needs an https page (or 127.0.0.1).';
    return;
  }
  $('preview-state').textContent = 'Przygotowanie… · getting ready…';
  const made = await siteNow();
  if (run !== previewRun) return;
  if (!made.site) {
    $('preview-state').textContent = 'Błędy w danych: podgląd czeka. · errors in the data: the preview waits.';
    return;
  }
  await cacheSite(made.site);
  if (run !== previewRun) return;
  previewFrame().src = `studio/preview/index.html?run=${run}`;
  if (!await untilReady(run)) return;
  readyPicture = { run, picture: previewRgb() };  // the start picture the show drew, as lantern-site takes it
  document.body.dataset.previewRun = run;
  if (fromStart) {
    $('preview-state').textContent = 'Kliknij zaproszenie, by ruszyło. · click the invitation to start it.';
    return;
  }
  previewFrame().contentDocument.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
  $('preview-state').textContent = target.photo ? `Zdjęcie ${target.photo} · photo ${target.photo}`
    : `Strona ${target.page ?? 1} · page ${target.page ?? 1}`;
  for (const key of keysFor(target)) {
    if (!await untilFrame(key.frame, run)) return;
    tapKey(key.code);
  }
}

function previewSoon() {
  if (work.view.tab !== 'preview') return;
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => startPreview(work.view.target ?? { page: 1 }), 300);
}

$('preview-again').addEventListener('click', () => startPreview({}, { fromStart: true }));

// The link's picture: the preview's canvas once the main page has settled, as lantern-site's capture takes it,
// on the card lantern-site sets it on.
async function linkPicture() {
  const run = previewRun;
  if (document.body.dataset.previewRun !== String(run)) return null;
  if (!await untilFrame(MainPageFrame, run)) return null;
  return pngRgb(previewCard(previewRgb()), (await loadCodec()).pako);
}

// The preview's canvas as { width, height, rgb }.
function previewRgb() {
  const canvas = previewFrame().contentDocument.getElementById('screen');
  const { width, height, data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  const rgb = new Uint8Array(width * height * 3);
  for (let k = 0; k < width * height; ++k) rgb.set(data.subarray(4 * k, 4 * k + 3), 3 * k);
  return { width, height, rgb };
}

// The link's picture is taken from the preview, which runs only where it is seen.
$('export-site').addEventListener('click', async () => {
  if (!window.caches || !navigator.serviceWorker) {
    setStatus('Zdjęcie strony bierze się z podglądu, który działa tylko na stronie https (albo 127.0.0.1).',
      "The link's picture comes from the preview, which needs an https page (or 127.0.0.1).");
    return;
  }
  setStatus('Strona WWW w przygotowaniu…', 'Making the web site…');
  openTab('preview');
  clearTimeout(previewTimer);
  await startPreview({ page: 1 });
  const picture = await linkPicture();
  const start = readyPicture?.run === previewRun ? writeJpegRgb(readyPicture.picture, StartQuality) : null;
  const made = await siteNow(picture, start);
  showExportProblems(made.problems);
  if (!picture && made.site) {
    setStatus('Strona nie powstała: zaproszenie nie rusza na tych danych (zobacz podgląd).',
      'The site was not made: the show does not start on this data (see the preview).');
    return;
  }
  if (!made.site) {
    setStatus('Strona nie powstała: popraw błędy.', 'The site was not made: fix the errors.');
    return;
  }
  download('site.zip', writeZip(made.site, (await loadCodec()).pako));
  setStatus('Zapisano stronę WWW.', 'The web site is saved.');
});

// --- tabs -----------------------------------------------------------------------------------------------------

const tabs = [...document.querySelectorAll('[role=tab]')];
function openTab(name, focus = false) {
  work.view.tab = name;
  for (const tab of tabs) {
    const on = tab.id === `tab-${name}`;
    tab.setAttribute('aria-selected', String(on));
    tab.tabIndex = on ? 0 : -1;
    $(tab.getAttribute('aria-controls')).hidden = !on;
    if (on && focus) tab.focus();
  }
  if (name === 'pictures' && pictureTable) renderPictureSlots();
  if (name === 'preview' && pictureTable) previewSoon();
  keep();
}
for (const tab of tabs) {
  tab.addEventListener('click', () => openTab(tab.id.slice(4)));
  tab.addEventListener('keydown', event => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (!step) return;
    const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
    openTab(next.id.slice(4), true);
    event.preventDefault();
  });
}

// --- starting points ------------------------------------------------------------------------------------------

function renderAll() {
  renderPictures();
  renderMusic();
  openPage(Math.min(work.view.page ?? 0, PageCount - 1));
  renderCaptions();
  renderCredits();
  renderSite();
  openTab(work.view.tab ?? 'text');
}

async function startFromSample() {
  const names = await (await fetch('studio/sample/files.json')).json();
  const files = {};
  await Promise.all(names.map(async name => {
    files[name] = new Uint8Array(await (await fetch(`studio/sample/${name}`)).arrayBuffer());
  }));
  work = { files, view: { tab: 'text', page: 0 } };
  renderAll();
  await saveWork(work);
  setStatus('Przykładowe zaproszenie.', 'The sample invitation.');
}

// The maker's work is now these files, on the tab open before, kept at once.
async function openWork(files, polish, english) {
  work = { files, view: { tab: work.view.tab, page: 0 } };
  renderAll();
  await saveWork(work);
  const count = Object.keys(files).length;
  setStatus(`${polish} (${count} plików).`, `${english} (${count} files).`);
}

// Files of a dropped or chosen folder, by their path inside it; its out/ (what lantern-make made) is left out.
async function startFromFiles(entries) {
  const files = {};
  for (const { path, file } of entries) {
    if (path.startsWith('out/') || path.split('/').some(part => part.startsWith('.'))) continue;
    files[path] = new Uint8Array(await file.arrayBuffer());
  }
  if (!files[TextFile]) {
    setStatus(`W folderze nie ma ${TextFile}.`, `The folder has no ${TextFile}.`);
    return;
  }
  await openWork(files, 'Otwarto folder', 'Folder opened');
}

// A zip of an invitation folder (the studio's or lantern-make's): its files, under one top folder or none.
$('open-zip').addEventListener('change', async event => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file) return;
  try {
    const files = readZip(new Uint8Array(await file.arrayBuffer()), (await loadCodec()).pako);
    const top = Object.keys(files).every(path => path.split('/')[0] === Object.keys(files)[0]?.split('/')[0]) &&
      !files[TextFile] ? `${Object.keys(files)[0].split('/')[0]}/` : '';
    await startFromFiles(Object.entries(files)
      .map(([path, bytes]) => ({ path: path.slice(top.length), file: new Blob([bytes]) })));
  } catch (error) {
    setStatus(`${file.name}: nie da się go otworzyć.`, `${file.name}: cannot be opened (${error.message}).`);
  }
});

// An old DATA folder, unpacked by lantern-unpack into an invitation folder: the pictures as PNG, the text as
// UTF-8, the other files as they are; what it lacks (its captions, its site's lines) as the show then shows them.
async function startFromData(entries) {
  const data = {};
  for (const { path, file } of entries) data[path.toUpperCase()] = new Uint8Array(await file.arrayBuffer());
  const unpack = (args, path) => checks.runTool('lantern-unpack', [...args, path, 'OUT'].join('\n'), path, data[path]);
  const files = {}, problems = [];
  for (const picture of pictureTable) {
    const path = `GFX/${picture.name}.PAK`;
    if (!data[path]) continue;
    const result = unpack(['--image', `${picture.width}x${picture.height}`], path);
    problems.push(...parseMessages(result.messages));
    const decoded = result.output && await decodePicture(result.output);
    if (decoded) files[picturePath(picture.name)] = await encodePng(decoded);
  }
  if (data['INVITE.PAK']) {
    const result = unpack(['--text'], 'INVITE.PAK');
    problems.push(...parseMessages(result.messages));
    if (result.output) files[TextFile] = result.output;
  }
  const builtIn = async name => new Uint8Array(await (await fetch(`studio/player/${name}`)).arrayBuffer());
  files[CaptionsFile] = data['CAPTIONS.TXT'] ?? await builtIn('captions.txt');
  if (data['SITE.TXT']) files[SiteFile] = data['SITE.TXT'];
  files[CreditsFile] = data['CREDITS.TXT'] ?? bytesOf(DefaultCredits);
  if (data['MUSIC/LANTERN_.XM']) files['music/LANTERN_.XM'] = data['MUSIC/LANTERN_.XM'];
  if (!files[TextFile]) {
    setStatus('W tym folderze nie ma INVITE.PAK.', 'The folder has no INVITE.PAK: not a DATA folder.');
    return;
  }
  await openWork(files, 'Rozpakowano DATA', 'DATA unpacked');
  showExportProblems(problems);
}

$('open-data').addEventListener('change', event => {
  // the chosen folder's own name (DATA) left out
  const chosen = [...event.target.files].map(file => ({ path: file.webkitRelativePath.replace(/^[^/]*\//, ''), file }));
  event.target.value = '';
  startFromData(chosen);
});

$('open-folder').addEventListener('change', event => {
  const chosen = [...event.target.files].map(file => ({ path: file.webkitRelativePath.replace(/^[^/]*\//, ''), file }));
  startFromFiles(chosen);
  event.target.value = '';
});

function entryFiles(entry, prefix, out) {
  if (entry.isFile) {
    return new Promise(done => entry.file(file => {
      out.push({ path: prefix + entry.name, file });
      done();
    }, done));
  }
  const reader = entry.createReader();
  return new Promise(done => {
    const more = () => reader.readEntries(async batch => {
      if (batch.length === 0) return done();
      for (const child of batch) await entryFiles(child, `${prefix}${entry.name}/`, out);
      more();
    }, done);
    more();
  });
}

document.addEventListener('dragover', event => event.preventDefault());
document.addEventListener('drop', async event => {
  const entry = [...event.dataTransfer.items].map(item => item.webkitGetAsEntry?.()).find(e => e?.isDirectory);
  if (!entry) return;
  event.preventDefault();
  const found = [];
  await entryFiles(entry, '', found);
  startFromFiles(found.map(({ path, file }) => ({ path: path.replace(/^[^/]*\//, ''), file })));
});

$('start-sample').addEventListener('click', () => startFromSample());
$('start-over').addEventListener('click', async () => {
  if (!confirm('Zacząć od nowa? Zmiany zostaną utracone. (Start over? Your changes will be lost.)')) return;
  await forgetWork();
  await startFromSample();
});

async function start() {
  await navigator.serviceWorker?.register('studio-sw.js', { scope: 'studio' })
    .catch(error => console.warn('studio: no offline copy:', error));
  checks = await loadChecks({ locateFile: name => `studio/${name}` });
  pictureTable = checks.pictureTable();
  [composedMusic, moduleExtensions] = await Promise.all([
    fetch('studio/composed.xm').then(r => r.arrayBuffer()).then(b => new Uint8Array(b)),
    fetch('studio/module-extensions.json').then(r => r.json()),
  ]);
  const kept = await loadWork().catch(() => undefined);
  if (kept?.files?.[TextFile]) {
    work = kept;
    renderAll();
    setStatus('Wczytano zapisaną pracę.', 'Your saved work is back.');
  } else {
    await startFromSample();
  }
  await navigator.serviceWorker?.ready;
  document.body.dataset.ready = '1';
  // The pictures packed while the maker reads, so that the first preview does not wait for them; then the
  // compressors of the exports, so that they are kept for working offline too.
  for (const picture of pictureTable) {
    await new Promise(idle => (window.requestIdleCallback ?? setTimeout)(idle));
    await packPicture(picture);
  }
  await loadCodec();
}

start().catch(error => {
  console.error('studio:', error);
  setStatus('Studio nie ruszyło.', `The studio did not start: ${error.message}`);
});
