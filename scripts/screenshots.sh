#!/usr/bin/env bash
# Remakes the README's screenshots with lantern-capture from the build folder's DATA.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
out=docs/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
# Frame 32 is the last loading step; the main loop's frames follow.
"$build/lantern-capture" --root "$build" --keys "F2@100,F3@160,Right@220,Esc@300" --png 32,90,150,215,290 \
  --out "$tmp" >/dev/null
cp "$tmp/frame-00032.png" "$out/loading.png"
cp "$tmp/frame-00090.png" "$out/text.png"
cp "$tmp/frame-00150.png" "$out/notice.png"
cp "$tmp/frame-00215.png" "$out/photo1.png"
cp "$tmp/frame-00290.png" "$out/photo2.png"
echo "screenshots in $out"
