// The PNG reader the site's tools use, for the tests' comparisons.
export { readPngRgb } from '../../web/png.mjs';
