// The maker's work in the browser's storage (IndexedDB): the folder's files and where the maker was, written
// after every change, so a reload or a closed tab loses nothing.
const Name = 'lantern-studio', Store = 'work', Key = 'current';

function open() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(Name, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(Store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function run(mode, action) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(Store, mode);
      const request = action(transaction.objectStore(Store));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

// { files: { path: Uint8Array }, view: {...} } or undefined when nothing is kept.
export const loadWork = () => run('readonly', store => store.get(Key));
export const saveWork = work => run('readwrite', store => store.put(work, Key));
export const forgetWork = () => run('readwrite', store => store.delete(Key));
