// The invitation's DATA folder for the show: the page fetches lantern.data and hands it over through
// Module.getPreloadedPackage; before the show starts its files are laid out in the show's file system, where the
// loaders find them by their DOS names as on the desktop. The form is web/site-page.mjs's packData.
(function () {
  function layOut() {
    const bytes = new Uint8Array(Module.getPreloadedPackage('lantern.data'));
    const length = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0, true);
    const files = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
    let at = 4 + length;
    for (const [path, size] of files) {
      const slash = path.lastIndexOf('/');
      const folder = path.slice(0, slash);
      Module.FS_createPath('/', folder, true, true);
      Module.FS_createDataFile('/' + folder, path.slice(slash + 1), bytes.subarray(at, at + size), true, true, true);
      at += size;
    }
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(layOut);
})();
