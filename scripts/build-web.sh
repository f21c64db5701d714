#!/usr/bin/env bash
# Builds the invitation's web site: index.html and the files it loads, nothing else.
#
#   scripts/build-web.sh [--data DIR] [--out DIR] [--url ADDRESS]
#     --data DIR     the DATA folder to pack (default: the one the desktop build laid out, build/DATA)
#     --out DIR      where the site goes (default: build-web/site)
#     --url ADDRESS  where the site will be served from, for the link preview's picture (https://...)
# The program is built with emscripten in build-web/ (or WEB_BUILD_DIR) against the desktop build in build/ (or
# BUILD_DIR); the music player comes from web/node_modules (npm ci).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host=$(cd "$root" && realpath -m "${BUILD_DIR:-build}")  # the desktop build: DATA and the generated sources
data=$host/DATA
out=$root/build-web/site
url=()
while [ $# -gt 0 ]; do
  case $1 in
    --data|--out)
      [ $# -ge 2 ] || { echo "build-web: $1 needs a folder" >&2; exit 2; }
      if [ "$1" = --data ]; then data=$2; else out=$2; fi
      shift 2 ;;
    --url)
      [ $# -ge 2 ] || { echo "build-web: --url needs an address" >&2; exit 2; }
      case $2 in
        http://?*|https://?*) ;;
        *) echo "build-web: --url $2 is not an address (https://...)" >&2; exit 2 ;;
      esac
      url=(--url "$2")
      shift 2 ;;
    -h|--help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "build-web: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
for tool in emcmake npm optipng; do
  command -v $tool >/dev/null && continue
  echo "build-web: $tool is missing (bash scripts/setup.sh --test installs it)" >&2
  exit 1
done
if [ ! -d "$data" ]; then
  echo "build-web: no DATA folder at $data (build the desktop first: bash scripts/setup.sh)" >&2
  exit 1
fi
data=$(realpath "$data")
out=$(realpath -m "$out")

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # where Debian's emscripten finds its node modules
build=$(cd "$root" && realpath -m "${WEB_BUILD_DIR:-build-web}")  # one for each invitation folder
log=$build/build.log
mkdir -p "$build"
if ! { [ -f "$root/web/node_modules/.package-lock.json" ] &&
       [ "$root/web/node_modules/.package-lock.json" -nt "$root/web/package-lock.json" ]; }; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error) > "$log" 2>&1 || { cat "$log"; exit 1; }
fi
emcmake cmake -S "$root/web" -B "$build" -DLANTERN_HOST_BUILD="$host" > "$log" 2>&1 || { cat "$log"; exit 1; }
jobs=$(nproc)
cmake --build "$build" -j"$(( jobs < 8 ? jobs : 8 ))" >> "$log" 2>&1 || { cat "$log"; exit 1; }

# The site folder is replaced whole: only ever an empty folder or an earlier site.
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null || echo file)" ] && [ ! -f "$out/lantern.wasm" ]; then
  echo "build-web: $out is not an earlier site; not replacing it" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/chiptune3"
cp "$root/web/page.js" "$root/web/pacing.js" "$root/web/layout.js" "$root/web/touch.js" "$build/lantern.js" \
  "$build/lantern.wasm" "$out/"
player=$root/web/node_modules/chiptune3
# The player's licence goes along inside the file that loads the rest.
{ echo "/*"; cat "$player/LICENSE"; echo "*/"; cat "$player/chiptune3.js"; } > "$out/chiptune3/chiptune3.js"
cp "$player/chiptune3.worklet.js" "$player/libopenmpt.worklet.js" "$out/chiptune3/"
patch --quiet --fuzz=0 --no-backup-if-mismatch -r - "$out/chiptune3/chiptune3.worklet.js" \
  < "$root/web/chiptune3.worklet.patch" >> "$log" 2>&1 ||
  { echo "build-web: web/chiptune3.worklet.patch does not apply to $player/chiptune3.worklet.js" >&2; exit 1; }
(cd "$out" && python3 "$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py" lantern.data --preload "$data@/DATA" \
  --js-output=lantern-data.js) >> "$log" 2>&1 || { cat "$log"; exit 1; }
# The page itself, with the invitation's text, the link preview and the sizes the loading bar counts.
node "$root/web/site-page.mjs" --host "$host" --data "$data" --site "$out" "${url[@]}" || exit 1
# The preview is the one picture a link fetches whole; squeezed without loss it is a third smaller.
[ ! -f "$out/preview.png" ] || optipng -quiet -o2 "$out/preview.png" >> "$log" 2>&1 || { cat "$log"; exit 1; }
# The project's own site carries the studio, the page that makes an invitation in the browser.
[ "$data" != "$(realpath -m "$host/DATA")" ] || bash "$root/web/studio/build.sh" --out "$out" --host "$host" >> "$log" 2>&1 || { cat "$log"; exit 1; }
echo "site in $out: $(find "$out" -type f -printf '%s\n' | awk '{ total += $1 } END { print total }') bytes"
