#!/usr/bin/env bash
# Builds the studio (studio.html, the page that makes an invitation in the browser) into a site folder: its page,
# scripts and checks (the maker's C++ checks compiled with emscripten in WEB_BUILD_DIR/studio, or STUDIO_BUILD_DIR)
# and the sample invitation folder it starts from.
#
#   web/studio/build.sh --out DIR [--host BUILD] [--player DIR] [--sample FOLDER]
#     --out DIR        the site folder: studio.html and studio/ go there
#     --host BUILD     the desktop build: its composed music and the module formats it plays (default: build/)
#     --player DIR     the browser's prebuilt player (default: BUILD/web-player)
#     --sample FOLDER  the invitation folder to start from (default: the project's assets/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out= sample=$root/assets host=$root/build player=
while [ $# -gt 0 ]; do
  case $1 in
    --out|--sample|--host|--player)
      [ $# -ge 2 ] || { echo "studio: $1 needs a folder" >&2; exit 2; }
      case $1 in --out) out=$2 ;; --sample) sample=$2 ;; --host) host=$2 ;; *) player=$2 ;; esac
      shift 2 ;;
    -h|--help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "studio: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || { echo "studio: needs --out DIR (see --help)" >&2; exit 2; }
[ -f "$sample/text/invite.txt" ] || { echo "studio: $sample is not an invitation folder (no text/invite.txt)" >&2; exit 1; }
player=${player:-$host/web-player}
[ -x "$host/lantern-own-module" ] && [ -f "$host/DATA/MUSIC/LANTERN_.XM" ] ||
  { echo "studio: $host is not a desktop build with DATA (build the desktop first)" >&2; exit 1; }
[ -f "$player/site-page.mjs" ] || { echo "studio: no browser's player in $player" >&2; exit 1; }
command -v emcmake >/dev/null || { echo "studio: emcmake is missing (bash scripts/setup.sh --test installs it)" >&2; exit 1; }

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
build=$(cd "$root" && realpath -m "${STUDIO_BUILD_DIR:-${WEB_BUILD_DIR:-build-web}/studio}")
log=$build/build.log
mkdir -p "$build"
emcmake cmake -S "$root/web/studio" -B "$build" > "$log" 2>&1 || { cat "$log"; exit 1; }
jobs=$(nproc)
cmake --build "$build" -j"$(( jobs < 8 ? jobs : 8 ))" >> "$log" 2>&1 || { cat "$log"; exit 1; }

rm -rf "$out/studio"
mkdir -p "$out/studio/sample"
cp "$root/web/studio/studio.html" "$out/"
cp "$host/DATA/MUSIC/LANTERN_.XM" "$out/studio/composed.xm"
"$host/lantern-own-module" --extensions | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0, "utf8").trim().split(" ")) + "\n")' \
  > "$out/studio/module-extensions.json"
# The site assembler's own functions (as .js, the type every static host serves a module as), the page
# template, the built-in captions and the icons, from the prebuilt player.
mkdir -p "$out/studio/player"
cp "$player/"{index.html,captions.txt,lantern.png,lantern-32.png} "$out/studio/player/"
for module in site-page site-files site-bytes jpeg; do cp "$player/$module.mjs" "$out/studio/player/$module.js"; done
# The compressors lantern-site and lantern-make --zip run, from the player.
cp "$player/pako.mjs" "$out/studio/pako.js"
cp "$player/brotli-wasm.mjs" "$out/studio/brotli-wasm.js"
cp "$player/brotli-wasm.wasm" "$out/studio/"
cp "$root/web/studio/sw.js" "$out/studio-sw.js"
cp "$root/web/studio"/{studio,folder,store,pictures,bytes,codec,music,site}.js "$root/web/studio/studio.css" \
  "$build/studio-checks.js" "$build/studio-checks.wasm" "$out/studio/"
# The sample: the files an invitation folder holds, listed for the page to fetch.
(cd "$sample" && find text gfx music -type f \( -name '*.txt' -o -name '*.png' -o -iname '*.xm' -o -iname '*.mod' \
   -o -iname '*.s3m' -o -iname '*.it' \) 2>/dev/null | LC_ALL=C sort) > "$build/sample-files"
while IFS= read -r f; do mkdir -p "$out/studio/sample/$(dirname "$f")"; cp "$sample/$f" "$out/studio/sample/$f"; done < "$build/sample-files"
node -e 'const fs = require("fs"); const names = fs.readFileSync(process.argv[1], "utf8").split("\n").filter(Boolean);
  fs.writeFileSync(process.argv[2], JSON.stringify(names) + "\n");' "$build/sample-files" "$out/studio/sample/files.json"
