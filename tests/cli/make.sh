#!/usr/bin/env bash
# lantern-make as the README walks a maker through it, in a folder outside the repository: a new invitation
# folder, a changed page, caption, photo and credits, one command; then the page again, and only that is made anew;
# then the preview: --watch on the page a save changed, --show on a photo.
BIN=$1
set -euo pipefail
if [ "${SANITIZED:-OFF}" = ON ]; then
  echo "make: skipped (lantern-make builds its own, unsanitized program; the first pass checks it)"
  exit 0
fi
source "$(dirname "$0")/../e2e/lib/xvfb.bash"  # work, fail, and an X server for the preview at the end
watch_pid=
trap '[ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null; cleanup' EXIT
make=$BIN/lantern-make
inv="$work/nasza impreza"
cd "$work"
out=$inv/out

"$make" --init "$inv" > /dev/null
"$make" --init "$inv" 2> err && fail "--init over a folder that is there"
grep -q "is there already" err || fail "--init over a folder: $(cat err)"

# The walk-through: a heading, the first caption, the first photo (all red), the credits.
sed -i '5s/.*/.:[ NASZA WLASNA STRONA ]:./' "$inv/text/invite.txt"
sed -i '0,/^[0-9]*,[0-9]* | /s/^[0-9]*,[0-9]* | .*/| Tu zaczyna się nasza droga./' "$inv/text/captions.txt"
printf 'Kod    : My\nObrazy : Ktos\nMuzyka : Ktos inny\n' > "$inv/text/credits.txt"
python3 - "$inv/gfx/PHT1.png" <<'PY'
import struct, sys, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
rows = b''.join(b'\0' + b'\xff\0\0' * 320 for _ in range(173))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 320, 173, 8, 2, 0, 0, 0)) +
                              chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY

# film frame 100 is show frame 82 (the pause is 18 film frames): page 1, open
"$make" "$inv" --film-frames 100 > made 2> err || fail "lantern-make: $(cat err)"
for f in DATA/INVITE.PAK DATA/CAPTIONS.TXT invitation.mp4 stills/main.png stills/page-1.png stills/photo-1.png; do
  [ -s "$out/$f" ] || fail "lantern-make made no $f: $(cat made err)"
done

# RGB rows of a picture (a still, or a film frame scaled back to the screen's pixels), and the mean difference
# of two pictures between two screen rows.
rgb() {  # IN OUT [FRAME]
  ffmpeg -v error -y -i "$1" ${3:+-vf "fps=60,select=eq(n\,$3),scale=640:480:flags=neighbor" -frames:v 1} \
    -f rawvideo -pix_fmt rgb24 "$2"
}
differ() {  # A B FIRST_ROW LAST_ROW: exit 0 when the rows differ visibly
  python3 - "$@" <<'PY'
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:3])
lo, hi = 640 * 3 * int(sys.argv[3]), 640 * 3 * (int(sys.argv[4]) + 1)
mean = sum(abs(x - y) for x, y in zip(a[lo:hi], b[lo:hi])) / (hi - lo)
sys.exit(0 if mean > 4 else 1)
PY
}
# The same states from the shipped data, for comparison.
"$BIN/lantern-capture" --root "$BIN" --png 90 --frames 90 --out "$work/old" > /dev/null
"$BIN/lantern-capture" --root "$BIN" --keys F3@60 --png 140 --frames 140 --out "$work/old" > /dev/null
rgb "$work/old/frame-00090.png" old-page.rgb
rgb "$work/old/frame-00140.png" old-photo.rgb

heading=(112 119)  # screen line 5
rgb "$out/stills/page-1.png" page.rgb
differ page.rgb old-page.rgb "${heading[@]}" || fail "the still of page 1 does not show the new heading"
! differ page.rgb old-page.rgb 200 400 || fail "the still of page 1 changed below the heading"
rgb "$out/stills/photo-1.png" photo.rgb
differ photo.rgb old-photo.rgb 150 300 || fail "the still of photo 1 shows the old photo"
differ photo.rgb old-photo.rgb 348 360 || fail "the still of photo 1 shows the old caption"
rgb "$out/invitation.mp4" film.rgb 100
differ film.rgb old-page.rgb "${heading[@]}" || fail "the film does not show the new heading"
! differ film.rgb page.rgb "${heading[@]}" || fail "the film's heading is not the still's"

# The site (checked in the browser by tests/web/maker.test.mjs) holds the new page text, and the show prints the
# new credits at Esc.
site_shows() {  # WORDS
  if [ -f "$BIN/web-player/lantern.wasm" ]; then
    grep -qF "$1" "$out/site/index.html" || fail "the site's page text does not show '$1'"
  else
    grep -q "^site: not made (no prebuilt player in $BIN/web-player: " made || fail "no player, yet: $(cat made)"
  fi
}
site_shows "NASZA WLASNA STRONA"
"$BIN/lantern-capture" --root "$out" --frames 40 > credits
cmp -s credits "$inv/text/credits.txt" || fail "the credits at Esc: $(cat credits)"

# Page 1 again: the text is packed anew, the site and the film are made anew, nothing else.
stat -c '%n %Y' "$out"/DATA/GFX/*.PAK "$out/stills/photo-1.png" > before
sleep 1  # file times in whole seconds
sed -i '5s/.*/.:[ JESZCZE RAZ ]:./' "$inv/text/invite.txt"
"$make" "$inv" --film-frames 100 > made 2> err || fail "lantern-make, again: $(cat err)"
grep -q 'out/DATA .* made: INVITE.PAK$' made || fail "the second run remade more than the text: $(cat made)"
for f in out/invitation.mp4 out/stills/page-1.png; do
  grep -q "^$f .* made$" made || fail "the second run did not remake $f: $(cat made)"
done
stat -c '%n %Y' "$out"/DATA/GFX/*.PAK "$out/stills/photo-1.png" > after
cmp -s before after || fail "the second run touched what did not change: $(diff before after)"
rgb "$out/stills/page-1.png" page2.rgb
differ page2.rgb page.rgb "${heading[@]}" || fail "the still of page 1 does not show the second heading"
rgb "$out/invitation.mp4" film2.rgb 100
! differ film2.rgb page2.rgb "${heading[@]}" || fail "the film does not show the second heading"
site_shows "JESZCZE RAZ"

# --zip: the folder (but out/), DATA and the site as zips, the same bytes every time (tests/web/studio.test.mjs
# compares them with the studio's).
if [ -f "$BIN/web-player/lantern.wasm" ]; then
  for run in 1 2; do
    "$make" "$inv" --no-film --zip > made 2> err || fail "lantern-make --zip: $(cat err)"
    for zip in invitation DATA site; do cp "$out/$zip.zip" "$zip-$run.zip"; done
  done
  for zip in invitation DATA site; do
    grep -q "^out/$zip.zip .* made$" made || fail "--zip: no $zip.zip in $(cat made)"
    cmp -s "$zip-1.zip" "$zip-2.zip" || fail "--zip: $zip.zip is another each time"
  done
  [ "$(unzip -Z1 invitation-1.zip)" = "$(cd "$inv" && find . -path ./out -prune -o -type f -printf '%P\n' | LC_ALL=C sort)" ] ||
    fail "--zip: invitation.zip holds $(unzip -Z1 invitation-1.zip)"
  [ "$(unzip -Z1 DATA-1.zip)" = "$(cd "$out" && find DATA -type f | LC_ALL=C sort)" ] || fail "--zip: DATA.zip holds $(unzip -Z1 DATA-1.zip)"
  unzip -q site-1.zip -d unzipped-site && diff -r unzipped-site "$out/site" > /dev/null || fail "--zip: site.zip is not the site"
fi

# A problem in the folder stops everything, in the one form, and what was made stays as it was.
cp "$out/DATA/INVITE.PAK" invite.pak
printf 'x\n%.0s' $(seq 47) > "$inv/text/invite.txt"
"$make" "$inv" --no-film > made 2> err && fail "a page of 47 lines was built"
grep -q "^$inv/text/invite.txt:47:1: error: page 1: screen line 47 would draw over the bottom panel" err ||
  fail "a page of 47 lines: $(cat err)"
cmp -s "$out/DATA/INVITE.PAK" invite.pak || fail "a failed build changed DATA"

# The preview. --watch shows the page a save changed: page 7 here.
cp "$(dirname "$0")/../../assets/text/invite.txt" "$inv/text/invite.txt"
start_xvfb
export SDL_AUDIODRIVER=dummy
"$make" "$inv" --watch > "$work/watch.log" 2>&1 &
watch_pid=$!
lantern_pid=$watch_pid
wait_for_window 0
page7=$(grep -n $'\f' "$inv/text/invite.txt" | sed -n 6p | cut -d: -f1)
sed -i "$((page7 + 2))s/.*/ZMIANA NA SIODMEJ STRONIE/" "$inv/text/invite.txt"
for _ in $(seq 300); do grep -q "text/invite.txt changed" "$work/watch.log" && break; sleep 0.1; done
for _ in $(seq 300); do [ "$out/DATA/INVITE.PAK" -nt "$inv/text/invite.txt" ] && break; sleep 0.1; done
"$BIN/lantern-capture" --root "$out" --keys "Right@80,Right@100,Right@120,Right@140,Right@160,Right@180" \
  --frames 220 --png 220 --out "$work/page7" > /dev/null
wait_for_picture "$work/page7/frame-00220.png" || fail "--watch did not show page 7 after it changed: $(cat "$work/watch.log")"
# A changed PHT4.png: the program shows that file as photo 5.
cp "$inv/gfx/PHT1.png" "$inv/gfx/PHT4.png"
for _ in $(seq 300); do grep -q "gfx/PHT4.png changed" "$work/watch.log" && break; sleep 0.1; done
for _ in $(seq 300); do [ "$out/DATA/GFX/PHT4.PAK" -nt "$inv/gfx/PHT4.png" ] && break; sleep 0.1; done
"$BIN/lantern-capture" --root "$out" --keys "F3@60,Right@120,Right@140,Right@160,Right@180" --frames 219 \
  --png 200-219 --out "$work/photo5" > /dev/null
wait_for_picture "$work"/photo5/frame-*.png || fail "--watch did not show photo 5 after PHT4.png changed: $(cat "$work/watch.log")"
kill "$watch_pid"
wait "$watch_pid" || true
watch_pid=

# --show --photo 3: the program on the third photo (its arrows blink: a cycle of frames).
"$BIN/lantern-capture" --root "$out" --keys "F3@60,Right@120,Right@140" --frames 199 --png 180-199 \
  --out "$work/photo3" > /dev/null
"$make" "$inv" --show --photo 3 > "$work/out" 2> "$work/err" &
lantern_pid=$!
wait_for_window 0
wait_for_picture "$work"/photo3/frame-*.png || fail "--show --photo 3 did not show photo 3"
press_esc_until_exit
[ "$status" -eq 0 ] || fail "--show ended with $status: $(cat "$work/err")"
cmp -s "$work/out" "$inv/text/credits.txt" || fail "--show printed, at Esc: $(cat "$work/out")"
echo "make: ok"
