// A folder served on 127.0.0.1 and opened in a new browser context, with the errors the page throws collected:
// what the browser tests that need nothing more of a page share.
import { serve } from './server.mjs';

export async function openServed(browser, folder, { viewport = { width: 1300, height: 1000 } } = {}) {
  const server = await serve(folder);
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(server.url);
  const close = async () => {
    await context.close();
    await server.close();
  };
  return { page, errors, close };
}
