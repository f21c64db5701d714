#!/usr/bin/env bash
# Builds the invitation's web site: index.html and the files it loads, nothing else.
#
#   scripts/build-web.sh [--data DIR] [--out DIR] [--url ADDRESS]
#     --data DIR     the DATA folder to pack (default: the one the desktop build laid out, build/DATA)
#     --out DIR      where the site goes (default: build-web/site)
#     --url ADDRESS  where the site will be served from, for the link preview's picture (https://...)
#   scripts/build-web.sh --player DIR
#     builds only the prebuilt player into DIR (what the desktop build's lantern-web-player target does)
# The player is the show built once with emscripten (in WEB_BUILD_DIR, default build-web/) against the desktop
# build in build/ (or BUILD_DIR), the page's scripts and the music player from web/node_modules (npm ci); the
# site is that player and the DATA folder, put together by the site assembler (web/lantern-site.mjs).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host=$(cd "$root" && realpath -m "${BUILD_DIR:-build}")  # the desktop build: DATA, the tools, the caption table
data=$host/DATA
out=$root/build-web/site
url=()
player_only=
while [ $# -gt 0 ]; do
  case $1 in
    --data|--out|--player)
      [ $# -ge 2 ] || { echo "build-web: $1 needs a folder" >&2; exit 2; }
      case $1 in --data) data=$2 ;; --out) out=$2 ;; --player) player_only=$(realpath -m "$2") ;; esac
      shift 2 ;;
    --url)
      [ $# -ge 2 ] || { echo "build-web: --url needs an address" >&2; exit 2; }
      case $2 in
        http://?*|https://?*) ;;
        *) echo "build-web: --url $2 is not an address (https://...)" >&2; exit 2 ;;
      esac
      url=(--url "$2")
      shift 2 ;;
    -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "build-web: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
for tool in emcmake npm node; do
  command -v $tool >/dev/null && continue
  echo "build-web: $tool is missing (bash scripts/setup.sh --test installs it)" >&2
  exit 1
done
if [ ! -d "$data" ]; then
  echo "build-web: no DATA folder at $data (build the desktop first: bash scripts/setup.sh)" >&2
  exit 1
fi

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # where Debian's emscripten finds its node modules
build=$(cd "$root" && realpath -m "${WEB_BUILD_DIR:-build-web}")
log=$build/build.log
mkdir -p "$build"

# The player, laid out whole beside its folder and then put in its place.
build_player() {  # DIR
  local dir=$1 new=$1.new
  if ! { [ -f "$root/web/node_modules/.package-lock.json" ] &&
         [ "$root/web/node_modules/.package-lock.json" -nt "$root/web/package-lock.json" ]; }; then
    (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error) > "$log" 2>&1 || { cat "$log"; exit 1; }
  fi
  emcmake cmake -S "$root/web" -B "$build" -DLANTERN_HOST_BUILD="$host" > "$log" 2>&1 || { cat "$log"; exit 1; }
  local jobs; jobs=$(nproc)
  cmake --build "$build" -j"$(( jobs < 8 ? jobs : 8 ))" >> "$log" 2>&1 || { cat "$log"; exit 1; }
  # One lantern.js loads either program (the page hands it the program's bytes, so the name in it is not read).
  sed 's/"lantern-simd\.wasm"/"lantern.wasm"/' "$build/lantern-simd.js" | cmp -s "$build/lantern.js" - ||
    { echo "build-web: lantern-simd.js differs from lantern.js: the page cannot load both programs" >&2; exit 1; }
  rm -rf "$new"
  mkdir -p "$new/chiptune3"
  cp "$root/web/"{page.js,pacing.js,layout.js,touch.js,reading.js,index.html,lantern-data.js} \
    "$root/web/"{site-page.mjs,site-files.mjs,site-bytes.mjs,site-codec.mjs,lantern-site.mjs,finish-site.mjs} \
    "$root/web/"{single-file.mjs,png.mjs,jpeg.mjs,lantern-zip.mjs} \
    "$root/assets/icon/"lantern{,-32}.png \
    "$build/lantern.js" "$build/lantern.wasm" "$build/lantern-simd.wasm" "$new/"
  # The captions the show has built in, for the page of a DATA without its own.
  cp "$host/DATA/CAPTIONS.TXT" "$new/captions.txt"
  local player=$root/web/node_modules/chiptune3
  # The player's licence goes along inside the file that loads the rest.
  { echo "/*"; cat "$player/LICENSE"; echo "*/"; cat "$player/chiptune3.js"; } > "$new/chiptune3/chiptune3.js"
  cp "$player/chiptune3.worklet.js" "$player/libopenmpt.worklet.js" "$new/chiptune3/"
  patch --quiet --fuzz=0 --no-backup-if-mismatch -r - "$new/chiptune3/chiptune3.worklet.js" \
    < "$root/web/chiptune3.worklet.patch" >> "$log" 2>&1 ||
    { echo "build-web: web/chiptune3.worklet.patch does not apply to $player/chiptune3.worklet.js" >&2; exit 1; }
  # The compressors of the site's copies, its link picture and zips, each with its licence.
  local modules=$root/web/node_modules
  { echo "/*"; cat "$modules/pako/LICENSE"; echo "*/"; cat "$modules/pako/dist/pako.esm.mjs"; } > "$new/pako.mjs"
  { echo "/*"; cat "$modules/brotli-wasm/LICENSE"; echo "*/"; cat "$modules/brotli-wasm/pkg.web/brotli_wasm.js"; } \
    > "$new/brotli-wasm.mjs"
  cp "$modules/brotli-wasm/pkg.web/brotli_wasm_bg.wasm" "$new/brotli-wasm.wasm"
  node --input-type=module -e 'const [player] = process.argv.slice(1);
    (await import(`${player}/finish-site.mjs`)).precompressPlayer(player);' "$new" >> "$log" 2>&1 || { cat "$log"; exit 1; }
  bash "$root/web/studio/build.sh" --out "$new" --host "$host" --player "$new" >> "$log" 2>&1 || { cat "$log"; exit 1; }
  rm -rf "$dir"
  mv "$new" "$dir"
}

if [ -n "$player_only" ]; then
  build_player "$player_only"
  exit 0
fi
# The desktop build makes the player itself when it found emscripten; else it is made here, once.
player=$host/web-player
if grep -q '^LANTERN_WEB_PLAYER:BOOL=ON' "$host/CMakeCache.txt" 2>/dev/null; then
  cmake --build "$host" --target lantern-web-player > "$log" 2>&1 || { cat "$log"; exit 1; }
else
  build_player "$player"
fi
node "$player/lantern-site.mjs" --tools "$host" --data "$data" --out "$out" "${url[@]}"
# The project's own site carries the studio, the page that makes an invitation in the browser.
[ "$(realpath "$data")" != "$(realpath -m "$host/DATA")" ] || bash "$root/web/studio/build.sh" --out "$out" --host "$host" >> "$log" 2>&1 || { cat "$log"; exit 1; }
