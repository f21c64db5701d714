#!/usr/bin/env bash
# lantern-make and a maker's usual mistakes: each with the exact lines it prints on standard error and its exit
# status, in folders whose names hold a space and Polish letters. Then what a signal and a full disk leave.
BIN=$1
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
make=$BIN/lantern-make
cd "$work"

python3 - <<'PY'
import math, struct
# a ProTracker module of one note, whole and cut inside its sample
mod = b'test'.ljust(20, b'\0') + b'beep'.ljust(22, b'\0') + struct.pack('>HBBHH', 1000, 0, 64, 0, 1000)
mod += (bytes(22) + struct.pack('>HBBHH', 0, 0, 0, 0, 1)) * 30 + bytes([1, 127]) + bytes(128) + b'M.K.'
mod += bytes([0x01, 0xAC, 0x10, 0]) + bytes(64 * 16 - 4) + bytes(int(100 * math.sin(k / 5)) & 0xFF for k in range(2000))
open('whole.mod', 'wb').write(mod)
open('cut.mod', 'wb').write(mod[:-1500])
PY

base="$work/moja impreza"
"$make" --init "$base" > out
[ "$(cat out)" = "$base: a new invitation folder (text/, gfx/, music/, README.md); make it with: lantern-make '$base'" ] ||
  fail "--init: $(cat out)"
"$make" "$base" --no-film > /dev/null 2> err || fail "the sample folder: $(cat err)"
inv="$work/zaproszenie żółwia"
text=$inv/text gfx=$inv/gfx music=$inv/music

# What each mistake does to a copy of the made folder.
change() {
  case $1 in
    "a text in ISO-8859-2") iconv -f UTF-8 -t ISO-8859-2 "$base/text/invite.txt" > "$text/invite.txt" ;;
    "CR line ends") tr '\n' '\r' < "$base/text/credits.txt" > "$text/credits.txt" ;;
    "credits the font cannot draw") printf 'Muzyka: Żółw 🎉 €\nb\nc\n' > "$text/credits.txt" ;;
    "credits behind a BOM") printf '\xef\xbb\xbfMuzyka: żółw\nb\nc\n' > "$text/credits.txt" ;;
    "a PNG cut short") head -c 3000 "$base/gfx/PHT1.png" > "$gfx/PHT1.png" ;;
    "near misses") mv "$gfx/PHT4.png" "$gfx/pht4.png"; mv "$gfx/PHT2.png" "$gfx/PTH2.png" ;;
    "a missing picture") rm "$gfx/LB.png" ;;
    "unused files") cp "$gfx/PHT1.png" "$gfx/PHT10.png"; echo notes > "$music/notes.txt" ;;
    "a MOD of one's own") cp whole.mod "$music/moja.mod" ;;
    "an XM in another case") cp "$BIN/DATA/MUSIC/LANTERN_.XM" "$music/MOJA.Xm" ;;
    "a module cut inside its samples") cp cut.mod "$music/Cut.MOD" ;;
    "no module at all") printf 'not a module' > "$music/broken.s3m" ;;
    "two modules") cp whole.mod "$music/a.mod"; cp whole.mod "$music/b.it" ;;
    "a caption over the panel") sed -i '0,/^[0-9]*,[0-9]* | /s//10,466 | /' "$text/captions.txt" ;;
  esac
}

# check NAME STATUS EXPECTED [OPTION...]: lantern-make on the changed copy; @ in EXPECTED stands for the folder.
check() {
  local name=$1 want=$2 expected=${3//@/$inv} status=0
  shift 3
  rm -rf "$inv"
  cp -a "$base" "$inv"
  change "$name"
  "$make" "$inv" --no-film --no-site "$@" > out 2> err || status=$?
  [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $(cat err)"
  [ "$(cat err)" = "$expected" ] || fail "$name: printed
$(cat err)
not
$expected"
}
stopped="lantern-make: nothing new was made: fix the problems above"
refused="lantern-make: nothing was made: fix the problems above"
check "a text in ISO-8859-2" 1 "@/text/invite.txt: error: not UTF-8 (line 4 has the byte 0xB1): save it as UTF-8
$stopped"
check "CR line ends" 1 \
  "@/text/credits.txt: error: CR line ends (line 1 ends with a carriage return alone): save it with LF or CR LF line ends
$stopped"
check "credits the font cannot draw" 1 "@/text/credits.txt:1:9: warning: U+017B 'Ż' is drawn as a blank cell
@/text/credits.txt:1:14: error: U+1F389 '🎉': the font has no such character
@/text/credits.txt:1:16: error: U+20AC '€': the font has no such character
$stopped"
check "credits behind a BOM" 0 "@/text/credits.txt: note: starts with a BOM (a byte order mark), which is left out"
[ "$(head -c 6 "$inv/out/DATA/CREDITS.TXT")" = Muzyka ] || fail "credits behind a BOM: $(head -1 "$inv/out/DATA/CREDITS.TXT")"
check "a PNG cut short" 1 "@/gfx/PHT1.png: error: not a PNG file, or cut short (libpng: read beyond end of data)
$stopped"
check "a caption over the panel" 1 \
  "@/text/captions.txt:4:1: error: at 10,466 the caption would draw over the bottom panel (y 448); its y is at most 440
$stopped"
check "near misses" 1 "@/gfx/PTH2.png: error: did you mean PHT2.png?
@/gfx/pht4.png: error: did you mean PHT4.png?
$refused"
check "a missing picture" 1 "@/gfx/LB.png: error: missing: the invitation shows every picture
$refused"
check "unused files" 0 \
  "@/gfx/PHT10.png: warning: not a picture the invitation shows (the sample folder has them all); left out
@/music/notes.txt: warning: not a module libopenmpt plays (.xm, .mod, .s3m, .it, ...); left out"
check "a MOD of one's own" 0 ""
grep -qxF "$inv/music/moja.mod: ProTracker MOD (M.K.), \"test\", 4 channels, plays 0:07.7, then loops back to order 0" out ||
  fail "a MOD: no summary in $(cat out)"
cmp -s whole.mod "$inv/out/DATA/MUSIC/LANTERN_.XM" || fail "a MOD: not the music of DATA"
# the show opens that one name and plays it by its bytes, a MOD too
"$BIN/lantern-record" --root "$inv/out" --keys Esc@200 --wav music.wav > /dev/null
python3 - music.wav <<'PY' || fail "a MOD as LANTERN_.XM: the show plays nothing"
import struct, sys, wave
w = wave.open(sys.argv[1])
samples = struct.unpack('<%dh' % (w.getnframes() * 2), w.readframes(w.getnframes()))
sys.exit(0 if max(map(abs, samples)) > 1000 else 1)
PY
check "an XM in another case" 0 ""
cmp -s "$BIN/DATA/MUSIC/LANTERN_.XM" "$inv/out/DATA/MUSIC/LANTERN_.XM" || fail "MOJA.Xm: not the music of DATA"
check "a module cut inside its samples" 0 "@/music/Cut.MOD: warning: cut inside its samples: the file is 2608 bytes, its headers ask for 4108 (the missing sound plays as silence)"
check "no module at all" 1 "@/music/broken.s3m: error: libopenmpt cannot load it: error loading file
$stopped"
check "two modules" 1 "@/music: error: 2 modules (a.mod b.it): keep one
$refused"

# The stills are those asked for: one of another page made before would show an older text.
check "another page's still" 0 "" --page 2
[ -f "$inv/out/stills/page-2.png" ] && [ ! -e "$inv/out/stills/page-1.png" ] || fail "stills: $(ls "$inv/out/stills")"

# Usage errors: exit 2, one line.
check "conflicting options" 2 "lantern-make: --show and --watch exclude each other" --show --watch
check "a page out of range" 2 "lantern-make: --page takes 1 to 12, not '99999999999999999999'" --page 99999999999999999999
check "an address that is none" 2 "lantern-make: --url takes where the site will be served (https://...), not 'ftp://x'" \
  --url ftp://x
check "a film of no frames" 2 "lantern-make: --no-film and --film-frames exclude each other" --film-frames 100
check "one file and no site" 2 "lantern-make: --no-site and --single-file exclude each other" --single-file
check "zips of a show" 2 "lantern-make: --zip writes the zips of what is made: not with --show or --watch" --zip --show

# A file put back as it was, with its old time (cp -p of a backup), is made again by its content.
rm -rf "$inv"
cp -a "$base" "$inv"
cp -p "$text/invite.txt" invite.bak
sed -i '5s/.*/ZMIANA/' "$text/invite.txt"
"$make" "$inv" --no-film > out 2> err || fail "a changed page: $(cat err)"
cp -p invite.bak "$text/invite.txt"
"$make" "$inv" --no-film > out 2> err || fail "the page put back: $(cat err)"
grep -q "^out/DATA .* made: INVITE.PAK$" out || fail "the page put back with an old time: $(cat out)"
cmp -s "$base/out/DATA/INVITE.PAK" "$inv/out/DATA/INVITE.PAK" || fail "the page put back: not the old INVITE.PAK"

# A signal while the film or the site is made ends lantern-make and the program it started, leaves no half-made
# file and exits 128+N.
for run in "TERM film" "HUP site" "INT film"; do
  read -r signal step <<< "$run"
  [ "$step" = film ] || [ -f "$BIN/web-player/lantern.wasm" ] || continue  # a build without the browser's player
  sed -i "5s/.*/$signal/" "$text/invite.txt"
  if [ "$step" = film ]; then
    started="--root $inv/out --tour" options=(--film-frames 3000)
  else
    started="--data $inv/out/DATA --out" options=(--no-film)
  fi
  # as a terminal would start it: a job started by a script ignores SIGINT
  env --default-signal=INT "$make" "$inv" "${options[@]}" > out 2> err &
  pid=$!
  for _ in $(seq 200); do pgrep -f -- "$started" > /dev/null && break; sleep 0.05; done
  program=$(pgrep -f -- "$started") || fail "SIG$signal: no $step started: $(cat err)"
  # one at a time in a folder
  "$make" "$inv" --no-film > /dev/null 2> second && fail "a second lantern-make ran beside the first"
  [ "$(cat second)" = "lantern-make: $inv is being made by another lantern-make (a --watch?); wait for it or end it" ] ||
    fail "a second lantern-make: $(cat second)"
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit $status: $(cat err)"
  for _ in $(seq 100); do kill -0 "$program" 2> /dev/null || break; sleep 0.05; done
  ! kill -0 "$program" 2> /dev/null || fail "SIG$signal: the $step runs on"
  [ ! -e "$inv/out/invitation.mp4" ] && [ -z "$(ls -A "$inv/out/.lantern-make" | grep -v '^keys$\|^lock$\|\.log$')" ] &&
    [ -z "$(find "$inv/out" -name '.*' ! -name .lantern-make ! -name .htaccess)" ] || fail "SIG$signal left $(ls -AR "$inv/out")"
done

# --init that cannot finish (no room for its files) leaves nothing.
status=0
(ulimit -f 8; exec "$make" --init "$work/pełny dysk/nowe") > out 2> err || status=$?
[ "$status" -eq 1 ] && [ ! -e "$work/pełny dysk" ] ||
  fail "--init on a full disk: exit $status, left $(ls -A "$work"): $(cat err)"
[ "$(cat err)" = "lantern-make: $work/pełny dysk/nowe: could not be written, and nothing of it is left: File too large" ] ||
  fail "--init on a full disk: $(cat err)"
echo "make-faults: ok"
