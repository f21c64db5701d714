// Seeks a film in headless Chromium's <video> to 60 points spread over it, and prints the median and the longest
// time from setting the position to the 'seeked' event: what a viewer waits after a click on the timeline.
// usage: node scripts/measure-seek.mjs FILM.mp4|FILM.webm
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');
const film = readFileSync(process.argv[2]);
const type = process.argv[2].endsWith('.webm') ? 'video/webm' : 'video/mp4';

// Byte ranges, as a video site serves them: the player reads the index, then only what a seek needs.
const server = createServer((request, response) => {
  if (request.url === '/') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<video id="film" muted preload="auto" src="/film"></video>');
    return;
  }
  const [first, last] = (request.headers.range || 'bytes=0-').replace('bytes=', '').split('-');
  const start = Number(first), end = last ? Number(last) : film.length - 1;
  response.writeHead(206, { 'Content-Type': type, 'Accept-Ranges': 'bytes',
    'Content-Range': `bytes ${start}-${end}/${film.length}`, 'Content-Length': end - start + 1 });
  response.end(film.subarray(start, end + 1));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const waits = await page.evaluate(async () => {
    const video = document.getElementById('film');
    await new Promise((resolve) => video.readyState >= 2 ? resolve() : video.addEventListener('loadeddata', resolve, { once: true }));
    const times = [];
    for (let i = 1; i <= 60; ++i) {
      const start = performance.now();
      video.currentTime = ((i * 0.618034) % 1) * (video.duration - 1);  // golden-ratio steps: spread, unordered
      await new Promise((resolve) => video.addEventListener('seeked', resolve, { once: true }));
      times.push(performance.now() - start);
    }
    return times.sort((a, b) => a - b);
  });
  console.log(`seek median ${waits[30].toFixed(0)} ms, longest ${waits[59].toFixed(0)} ms`);
} finally {
  await browser.close();
  server.close();
}
