#!/usr/bin/env bash
# lantern-site as installed: a site from the installed player and a DATA folder alone, with no compiler and no
# emscripten on the PATH; an earlier site replaced whole and anything else left alone; without the player, or
# without Node.js, one line.
set -euo pipefail
BIN=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ ! -f "$BIN/web-player/lantern.wasm" ]; then echo "site: skipped (built without the browser's player)"; exit 77; fi

prefix=$work/prefix
for component in show tools; do
  cmake --install "$BIN" --prefix "$prefix" --component $component >/dev/null || fail "cmake --install failed"
done
# Stubs that fail the test if the assembler reaches for a compiler.
mkdir "$work/stubs"
for tool in cmake cc c++ gcc g++ emcc emcmake; do
  printf '#!/bin/sh\necho "%s was called" >> "%s"\nexit 1\n' "$tool" "$work/called" > "$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done
node=$(dirname "$(command -v node)")
path=$work/stubs:$prefix/bin:/usr/bin:/bin
[ "$node" = /usr/bin ] || path=$work/stubs:$prefix/bin:$node:/usr/bin:/bin
site() { PATH=$path lantern-site "$@"; }

cd "$work"
start=$(date +%s.%N)
site --data "$prefix/share/lantern/DATA" --out site --url https://example.org/party > out 2> err ||
  fail "lantern-site: $(cat err)"
end=$(date +%s.%N)
[ ! -e called ] || fail "$(cat called)"
[ ! -s err ] || fail "lantern-site warned: $(cat err)"
grep -q "^site in $work/site: [0-9]* bytes$" out || fail "no summary line: $(cat out)"
for f in index.html page.js pacing.js layout.js touch.js reading.js lantern.js lantern.wasm lantern-simd.wasm \
         lantern-data.js lantern.data preview.png start.jpg chiptune3/chiptune3.js chiptune3/chiptune3.worklet.js \
         chiptune3/libopenmpt.worklet.js icon.png icon-32.png manifest.webmanifest service-worker.js _headers .htaccess \
         nginx.conf; do
  [ -s "site/$f" ] || fail "the site lacks $f"
done
[ "$(find site -type f ! -name "*.br" ! -name "*.gz" | wc -l)" = 23 ] ||
  fail "the site holds other files: $(find site -type f ! -name '*.br' ! -name '*.gz')"
for f in lantern.wasm lantern.data index.html chiptune3/libopenmpt.worklet.js; do
  [ -s "site/$f.br" ] && [ -s "site/$f.gz" ] || fail "$f is not precompressed"
done
grep -q '<meta property="og:url" content="https://example.org/party/">' site/index.html || fail "no og:url"
grep -q '<meta property="og:image" content="https://example.org/party/preview.png">' site/index.html ||
  fail "the preview's address is not absolute"
grep -q "<title>lANtERn'99 iNViTAtiOn</title>" site/index.html || fail "not the default title"
grep -q "<li>idziecie w uliczkę gdzie jest znak ograniczenia prądkości do 30 km/h.</li>" site/index.html ||
  fail "the page lacks caption 9"
echo "site: made in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"

# An earlier site is replaced; a folder that is not one is left as it is.
touch site/stale
site --data "$prefix/share/lantern/DATA" --out site >/dev/null 2>&1 || fail "an earlier site was not replaced"
[ ! -e site/stale ] || fail "the earlier site's files stayed"
mkdir other && touch other/mine
status=0
site --data "$prefix/share/lantern/DATA" --out other 2> err >/dev/null || status=$?
[ $status = 1 ] && [ -e other/mine ] && [ "$(cat err)" = "lantern-site: $work/other is not an earlier site; not replacing it" ] ||
  fail "a folder that is no site: exit $status, $(cat err)"
status=0
site --data "$work/nothing" --out new 2> err >/dev/null || status=$?
[ $status = 1 ] && [ ! -e new ] && [ "$(cat err)" = "lantern-site: $work/nothing is not a folder" ] ||
  fail "no DATA: exit $status, $(cat err)"
status=0
site --data "$prefix/share/lantern/DATA" 2> err >/dev/null || status=$?
[ $status = 2 ] && [ "$(cat err)" = "lantern-site: needs --out (see --help)" ] || fail "no --out: exit $status, $(cat err)"
status=0
site --data "$prefix/share/lantern/DATA" --out new --url ftp://x 2> err >/dev/null || status=$?
[ $status = 2 ] && [ "$(cat err)" = "lantern-site: --url ftp://x is not an address (https://...) (see --help)" ] ||
  fail "a bad --url: exit $status, $(cat err)"

# SIGTERM, SIGINT or SIGHUP, even while a program it runs is busy (a slow capture here), ends the run at once with
# 128+n, stops that program and leaves the earlier site as it was, with no half-made folder beside it.
mkdir slow
mv "$prefix/bin/lantern-capture" slow/lantern-capture.real
printf '#!/bin/sh\necho $$ > "%s/slow/pid"\nexec sleep 30\n' "$work" > "$prefix/bin/lantern-capture"
chmod +x "$prefix/bin/lantern-capture"
for signal in TERM INT HUP; do
  rm -f slow/pid
  PATH=$path lantern-site --data "$prefix/share/lantern/DATA" --out site >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ -s slow/pid ] && break; sleep 0.05; done
  [ -s slow/pid ] || fail "SIG$signal: the capture was never started"
  kill -$signal $pid
  status=0
  wait $pid || status=$?
  [ $status = $((128 + $(kill -l $signal))) ] || fail "SIG$signal: exit $status"
  sleep 0.2
  # ended: gone, or a zombie no one reaps (a container's first process may not)
  state=$(awk '{ print $3 }' "/proc/$(cat slow/pid)/stat" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ] || fail "SIG$signal: the program it ran goes on ($state)"
  [ -z "$(ls -A "$work" | grep '^\.site\.new')" ] && [ -s site/lantern.wasm ] || fail "SIG$signal: the site was touched"
done
mv -f slow/lantern-capture.real "$prefix/bin/lantern-capture"

# DATA's own lines are checked as the show checks them: a damaged one makes no site.
cp -r "$prefix/share/lantern/DATA" damaged
printf 'title: Nasza impreza\ntytuł: zła linia\n' > damaged/SITE.TXT
status=0
site --data damaged --out new 2> err >/dev/null || status=$?
[ $status = 1 ] && [ ! -e new ] &&
  [ "$(cat err)" = "lantern-site: $work/damaged/SITE.TXT:2:1: error: a line is \"title: ...\" or \"description: ...\"" ] ||
  fail "a damaged SITE.TXT: exit $status, $(cat err)"

# Built without emscripten: no player, one line.
rm "$prefix/share/lantern/web/lantern.wasm"
status=0
site --data "$prefix/share/lantern/DATA" --out new 2> err >/dev/null || status=$?
[ $status = 1 ] && [ "$(cat err)" = "lantern-site: no prebuilt player in $prefix/share/lantern/web (lantern-tools was built without emscripten)" ] ||
  fail "without the player: exit $status, $(cat err)"
PATH=$work/stubs:$prefix/bin:/usr/bin:/bin lantern-site --help | grep -q "^Usage: lantern-site --data DATA" || fail "--help"
echo "site: ok"
