#!/usr/bin/env bash
# The painter built by hand with the command of assets/gfx/README.md, without CMake: it compiles, and it paints
# the committed pictures byte for byte.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
src=$(cd "$(dirname "$0")/../.." && pwd)
cd "$src"

command=$(sed -n 's/^    \(g++ .*\)$/\1/p' assets/gfx/README.md)
[ -n "$command" ] || fail "assets/gfx/README.md shows no g++ command"
case $command in *" -o build/lantern-paint") ;; *) fail "the README's command does not end in -o build/lantern-paint: $command" ;; esac
# shellcheck disable=SC2086  # the README's words, as a shell splits them
${command% build/lantern-paint} "$work/lantern-paint" 2>"$work/err" ||
  fail "the README's command does not compile: $command: $(head -5 "$work/err")"

mkdir "$work/gfx"
"$work/lantern-paint" --out "$work/gfx" || fail "the painter built by hand failed"
for picture in assets/gfx/*.png; do
  cmp -s "$picture" "$work/gfx/${picture##*/}" || fail "the painter built by hand paints $picture differently"
done
