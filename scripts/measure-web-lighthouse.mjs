// Lighthouse's scores for the site, served as the README says a static host serves it (the tests' server: the
// precompressed copies and _headers' lines), with both of its presets: see scripts/measure-web.sh.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { serve } from '../tests/web/server.mjs';

const [site] = process.argv.slice(2);
const lighthouse = fileURLToPath(new URL('lighthouse/node_modules/.bin/lighthouse', import.meta.url));
const Categories = ['performance', 'accessibility', 'best-practices', 'seo'];

const server = await serve(site);
const work = mkdtempSync(join(tmpdir(), 'lantern-lighthouse-'));
try {
  for (const preset of ['mobile', 'desktop']) {
    const report = join(work, `${preset}.json`);
    // Not a synchronous run: the server answers in this process.
    await promisify(execFile)(lighthouse, [server.url, ...(preset === 'desktop' ? ['--preset=desktop'] : []),
      `--only-categories=${Categories.join(',')}`, '--chrome-flags=--headless=new --no-sandbox',
      '--output=json', `--output-path=${report}`, '--quiet'],
    { env: { ...process.env, CHROME_PATH: '/usr/bin/chromium' } });
    const { categories, audits } = JSON.parse(readFileSync(report, 'utf8'));
    const scores = Categories.map(name => `${name} ${Math.round(categories[name].score * 100)}`).join(', ');
    console.log(`lighthouse ${preset.padEnd(7)} ${scores}; LCP ${audits['largest-contentful-paint'].displayValue}`);
  }
} catch (error) {
  console.error(`measure-web: Lighthouse failed: ${(error.stderr || error.message).trim().split('\n')[0]}`);
  process.exitCode = 1;
} finally {
  rmSync(work, { recursive: true, force: true });
  await server.close();
}
