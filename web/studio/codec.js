// The compressors of the site's copies, its link picture and the zips (./player/site-bytes.js), the same pako and
// brotli-wasm lantern-site and lantern-make run: loaded when first asked for, or when the maker is idle.
let loading;

export function loadCodec() {
  loading ??= Promise.all([import('./pako.js'), import('./brotli-wasm.js')]).then(async ([pako, brotli]) => {
    await brotli.default(new URL('./brotli-wasm.wasm', import.meta.url));
    return { pako, brotli: (bytes, quality) => brotli.compress(bytes, { quality }) };
  });
  loading.catch(() => { loading = undefined; });
  return loading;
}
