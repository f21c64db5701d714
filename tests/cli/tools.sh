#!/usr/bin/env bash
# The maker's tools on what a maker's first hour throws at them: input they cannot use, size claims, outputs
# that must not be touched, a full disk. Each refusal is one line and exit 1, and what was at the output before
# is left byte for byte (or stays absent).
BIN=$1
set -euo pipefail
work=$(mktemp -d)
mounted=
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

pack=$BIN/lantern-pack
unpack=$BIN/lantern-unpack
gfx=$(cd "$(dirname "$0")/../../assets/gfx" && pwd)
data=$BIN/DATA
cd "$work"

# PNGs that claim a size in their header and hold almost nothing.
python3 - <<'PY'
import struct, zlib
def png(w, h):
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\0' * 16)) + chunk(b'IEND', b''))
open('claims-32767.png', 'wb').write(png(32767, 32767))
open('claims-1000000.png', 'wb').write(png(1000000, 1000000))
PY
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00' > photo.jpg
cp photo.jpg photo.png
mkdir folder
mkfifo pipe
node=
if mknod zero c 1 5 2>/dev/null; then node=zero; fi  # a device node of our own, never a real one
printf 'before\n' > before.pak
cp "$data/GFX/AR_L.PAK" arrow.pak
{ printf 'tekst \xf0\x9f\x98\x80\n'; for _ in $(seq 11); do printf '\fstrona\n'; done; } > smile.txt

# refused NAME OUTPUT WORDS COMMAND...: exit 1 (2 for misused: a usage error), one line naming WORDS, OUTPUT as it was.
refused() {
  local name=$1 output=$2 words=$3 want=${want:-1}
  shift 3
  local had=absent
  [ -e "$output" ] || [ -L "$output" ] && had=$(stat -c '%F %i %s' "$output")
  [ -f "$output" ] && cp "$output" "$work/saved"
  local status=0
  "$@" >out 2>err || status=$?
  [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $(cat err)"
  [ "$(wc -l < err)" -eq 1 ] || fail "$name: not one line: $(cat err)"
  grep -qF -- "$words" err || fail "$name: says '$(cat err)', not '$words'"
  local has=absent
  [ -e "$output" ] || [ -L "$output" ] && has=$(stat -c '%F %i %s' "$output")
  [ "$had" = "$has" ] || fail "$name: output changed from '$had' to '$has'"
  if [ -f "$output" ]; then cmp -s "$output" "$work/saved" || fail "$name: output bytes changed"; fi
  ! ls -a | grep -q '^\..*\.......$' || fail "$name: left a temporary file: $(ls -a)"
}
misused() { want=2 refused "$@"; }

# lantern-pack
refused "pack: directory input" new.pak "folder: is a directory" "$pack" folder new.pak
refused "pack: 32767x32767 claim" new.pak "larger than the screen's 640x480" "$pack" claims-32767.png new.pak
refused "pack: 1000000x1000000 claim" new.pak "larger than the screen's 640x480" "$pack" claims-1000000.png new.pak
refused "pack: claim against --size" new.pak "picture is 32767x32767, not 15x9" "$pack" --size 15x9 claims-32767.png new.pak
refused "pack: JPEG without --raw" new.pak "not a PNG picture" "$pack" photo.jpg new.pak
refused "pack: JPEG named .png" new.pak "photo.png" "$pack" photo.png new.pak
refused "pack: output is a directory" folder "is a directory" "$pack" "$gfx/LB.png" folder
refused "pack: output is a pipe" pipe "is a pipe" "$pack" "$gfx/LB.png" pipe
[ -z "$node" ] || refused "pack: output is a device" zero "is a character device" "$pack" "$gfx/LB.png" zero
refused "pack: output is the input" arrow.pak "is the input file" "$pack" --raw arrow.pak arrow.pak
ln -s arrow.pak link.pak
refused "pack: output links to the input" link.pak "is the input file" "$pack" --raw arrow.pak link.pak
refused "pack: four-byte character" new.pak "smile.txt:1:7: error: page 1: U+1F600 '😀': the font has no such character" \
  "$pack" smile.txt new.pak
misused "pack: --size too large" new.pak "up to 640x480" "$pack" --size 20000x20000 "$gfx/LB.png" new.pak

# The huge claims are refused before any pixel memory is taken.
for claim in claims-32767.png claims-1000000.png; do
  /usr/bin/time -v "$pack" "$claim" new.pak 2>time.txt >/dev/null || true
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  [ "$peak" -lt 102400 ] || fail "pack $claim: peak memory ${peak} KB"
done

# An allocation that fails: one line, not an abort (address space limits and the sanitizers do not mix).
if [ "${SANITIZED:-OFF}" != ON ]; then
  refused "unpack: out of memory" new.bin "out of memory" \
    prlimit --as=100000000 "$unpack" --size 268435456 "$data/GFX/LTN.PAK" new.bin
fi

# A full disk: a small tmpfs where we may mount one, else a file size limit. The old output stays whole.
mkdir full
full_disk=()
if mount -t tmpfs -o size=16k tmpfs full 2>/dev/null; then
  mounted=$work/full
else
  full_disk=(bash -c 'ulimit -f 8; exec "$@"' limit)
fi
printf 'before\n' > full/old.pak
refused "pack: full disk" full/old.pak "cannot write" "${full_disk[@]}" "$pack" "$gfx/LTN.png" full/old.pak
(cd full && ! ls -a | grep -q '^\.old') || fail "pack: full disk left a temporary file"

# Standard output and /dev/null are written directly.
"$pack" -q --key green "$gfx/AR_L.png" - > stdout.pak && cmp -s stdout.pak "$data/GFX/AR_L.PAK" || fail "pack to -"
"$pack" -q --key green "$gfx/AR_L.png" /dev/null || fail "pack to /dev/null"

# lantern-unpack
refused "unpack: directory input" new.png "folder: is a directory" "$unpack" --image 15x9 folder new.png
misused "unpack: --image too large" new.png "up to 640x480" "$unpack" --image 20000x20000 arrow.pak new.png
refused "unpack: --image of the wrong size" new.png "decodes to 270 bytes (135 pixels), not the 288 of 16x9" \
  "$unpack" --image 16x9 arrow.pak new.png
refused "unpack: output is a pipe" pipe "is a pipe" "$unpack" arrow.pak pipe
[ -z "$node" ] || refused "unpack: output is a device" zero "is a character device" "$unpack" --image 15x9 arrow.pak zero
refused "unpack: output is the input" arrow.pak "is the input file" "$unpack" arrow.pak arrow.pak
printf 'before\n' > full/old.png
refused "unpack: full disk" full/old.png "cannot write" "${full_disk[@]}" "$unpack" --image 640x480 "$data/GFX/LTN.PAK" full/old.png
refused "unpack: malformed stream" new.bin "at input offset 3" "$unpack" photo.jpg new.bin

# unpack --image, then pack --key: the keyed pictures come back as the same stream, their keys transparent.
while read -r name size key; do
  "$unpack" --image "$size" "$data/GFX/$name.PAK" "$name.png" || fail "unpack $name"
  key_option=()
  [ "$key" = none ] || key_option=(--key "$key")
  "$pack" -q "${key_option[@]}" "$name.png" "$name.PAK" 2>err || fail "pack $name: $(cat err)"
  [ ! -s err ] || fail "pack $name warns: $(cat err)"
  cmp -s "$name.PAK" "$data/GFX/$name.PAK" || fail "$name does not come back the same"
done <<'LIST'
AR_L 15x9 green
AR_R 15x9 green
LP 113x36 black
PANEL 640x26 black
LB 13x19 none
LIST
# The unpacked arrow, packed as a picture drawn whole: its transparent pixels get a warning that they show black.
"$pack" AR_L.png arrow-unkeyed.pak 2>err >/dev/null || fail "unkeyed picture refused"
grep -q "transparent pixels will show black" err || fail "no warning for transparent pixels: $(cat err)"
# lantern-caption-table, as the build runs it: every problem of the captions in one run, each with its line.
sed -e '4s/.*/2000,350 | Za daleko/' -e '5s/$/ 😀/' -e '6s/^80,350 /abc /' -e '7s/.*/| '"$(printf 'x%.0s' $(seq 80))"'/' \
  -e '12d' "$gfx/../text/captions.txt" > captions.txt
status=0
"$BIN/lantern-caption-table" captions.txt table.cpp 2>err || status=$?
[ "$status" -eq 1 ] && [ ! -e table.cpp ] || fail "captions with problems: exit $status"
cat > expected <<'LINES'
captions.txt:4:1: error: at 2000,350 the caption runs off the 640x480 screen
captions.txt:5:33: error: U+1F600 '😀': the font has no such character
captions.txt:6:1: error: the position before '|' is x,y in pixels, not 'abc'
captions.txt:7:1: error: at 0,350 the caption runs off the 640x480 screen
captions.txt:7:82: error: the caption is 80 characters, over 79
captions.txt:11:1: error: 8 captions: the tour has 9 photos, one caption each
LINES
cmp -s expected err || fail "captions: expected $(cat expected), got: $(cat err)"
"$BIN/lantern-caption-table" "$gfx/../text/captions.txt" table.cpp || fail "the shipped captions are refused"
# lantern-own-module, as the build runs it on a maker's module: loaded, described, copied; anything else refused.
"$BIN/lantern-own-module" "$data/MUSIC/LANTERN_.XM" own.xm > out || fail "own module: the composed one is refused"
grep -qE 'plays [0-9]+:[0-9.]+, then loops back to order [0-9]+' out || fail "own module: says '$(cat out)'"
cmp -s own.xm "$data/MUSIC/LANTERN_.XM" || fail "own module: not copied as it is"
refused "own module: not a module" not.xm "libopenmpt cannot load it" "$BIN/lantern-own-module" photo.jpg not.xm
# lantern-measure-music: a module it cannot read or play is one line.
refused "measure music: no such file" none.xm "none.xm: cannot read" "$BIN/lantern-measure-music" none.xm
refused "measure music: not a module" none.xm "photo.jpg: libopenmpt cannot play it" "$BIN/lantern-measure-music" photo.jpg
# lantern-capture and lantern-record: a pipe where a file belongs ends them at once, a file the run reads is
# never an output, and a full disk or a closed standard output is one line and exit 1, the old output whole.
capture=$BIN/lantern-capture
record=$BIN/lantern-record
# promptly COMMAND...: under timeout 5, with a second line (so that refused fails) when it took a second or more.
promptly() {
  local start status=0
  start=$(date +%s%N)
  timeout 5 "$@" || status=$?
  [ $(( $(date +%s%N) - start )) -lt 1000000000 ] || echo "took a second or more" >&2
  return $status
}
closed_stdout() { "$@" >&-; }
broken_pipe() {
  "$@" | true
  return "${PIPESTATUS[0]}"
}
mkdir cap
mkfifo cap/frames.tsv
refused "capture: frames.tsv is a pipe" cap/frames.tsv "is a pipe" promptly "$capture" --root "$BIN" --frames 40 --out cap
rm cap/frames.tsv
refused "capture: script is a pipe" cap/frames.tsv "pipe: is a pipe" promptly "$capture" --root "$BIN" --keys @pipe --out cap
refused "capture: closed standard output" cap/frames.tsv "standard output" closed_stdout "$capture" --root "$BIN" --out cap
refused "capture: standard output a closed pipe" cap/frames.tsv "standard output" \
  broken_pipe "$capture" --root "$BIN" --frames 40 --out cap
# A file size limit (ulimit -f) as a full disk: the write fails (no SIGXFSZ death), the old output stays.
limited=(bash -c 'ulimit -f 8; exec "$@"' limit)
mkdir small
printf 'before\n' > small/frames.tsv
refused "capture: file size limit" small/frames.tsv "File too large" "${limited[@]}" "$capture" --root "$BIN" --frames 400 --out small
(cd small && ! ls -a | grep -q '^\.frames') || fail "capture: a file size limit left a temporary file"
# A link as output is written through and kept, as by every tool.
printf 'before\n' > linked.tsv
ln -s ../linked.tsv cap/frames.tsv
"$capture" --root "$BIN" --frames 40 --out cap > /dev/null && [ -L cap/frames.tsv ] && [ "$(head -c 5 linked.tsv)" = frame ] ||
  fail "capture: frames.tsv as a link"
if [ -x "$record" ]; then
  printf 'Esc@40\n' > keys.txt
  music=$(find "$data" -iname 'LANTERN_.XM' | head -1)
  refused "record: output is a pipe" pipe "is a pipe" promptly "$record" --root "$BIN" --keys Esc@40 --out pipe
  refused "record: script is a pipe" film.mp4 "pipe: is a pipe" promptly "$record" --root "$BIN" --keys @pipe --out film.mp4
  refused "record: --wav is the script" keys.txt "is the input file" "$record" --root "$BIN" --keys @keys.txt --wav keys.txt
  refused "record: --out is the music" "$music" "is the input file" "$record" --root "$BIN" --keys Esc@40 --out "$music"
  refused "record: one file named twice" film.mp4 "are the same file" \
    "$record" --root "$BIN" --keys Esc@40 --out film.mp4 --wav ./film.mp4
  refused "record: closed standard output" film.mp4 "standard output" closed_stdout "$record" --root "$BIN" --out film.mp4
  refused "record: standard output a closed pipe" film.wav "standard output" \
    broken_pipe "$record" --root "$BIN" --keys Esc@40 --wav film.wav
  printf 'before\n' > small/old.mp4
  refused "record: file size limit" small/old.mp4 "File too large" "${limited[@]}" "$record" --root "$BIN" --keys Esc@100 --out small/old.mp4
  (cd small && ! ls -a | grep -q '^\.old') || fail "record: a file size limit left a temporary file"
  printf 'before\n' > linked.wav
  ln -s linked.wav link.wav
  "$record" --root "$BIN" --keys Esc@40 --wav link.wav > /dev/null && [ -L link.wav ] && [ "$(head -c 4 linked.wav)" = RIFF ] ||
    fail "record: --wav as a link"
fi
# Every tool that writes a file, on the same few outputs it must never harm. command_for TOOL IN OUT puts the
# command line of one into $command.
command_for() {
  case $1 in
    pack) command=("$pack" -q --raw "$2" "$3") ;;
    unpack) command=("$unpack" "$2" "$3") ;;
    fontsheet) command=("$BIN/lantern-fontsheet" -o "$3") ;;
    compose-music) command=("$BIN/lantern-compose-music" "$3") ;;
    measure-music) command=("$BIN/lantern-measure-music" "$2") ;;
    *) command=("$BIN/lantern-$1" "$2" "$3") ;;
  esac
}
# No file may grow at all; the tool's line still reaches err, through a pipe that no limit applies to.
no_room() { (ulimit -f 0; exec "$@") 2>&1 >/dev/null | cat >&2; return "${PIPESTATUS[0]}"; }

cp "$gfx/../text/captions.txt" captions-ok.txt
printf 'Jeden\nDwa\nTrzy\n' > credits-ok.txt
cp "$data/MUSIC/LANTERN_.XM" module.xm
while read -r tool input; do
  command_for "$tool" "$input" pipe
  refused "$tool: a pipe as output" pipe "pipe: is a pipe" promptly "${command[@]}"
  printf 'before\n' > "old.$tool"
  command_for "$tool" "$input" "old.$tool"
  refused "$tool: no room to write" "old.$tool" "cannot write: File too large" no_room "${command[@]}"
  # A link given as output is written through, the link kept: the same rule for every tool (README).
  printf 'before\n' > "target.$tool"
  ln -sf "target.$tool" "link.$tool"
  command_for "$tool" "$input" "link.$tool"
  timeout 60 "${command[@]}" >/dev/null 2>err || fail "$tool: through a link: $(cat err)"
  [ -L "link.$tool" ] && [ "$(readlink "link.$tool")" = "target.$tool" ] || fail "$tool: the link was replaced"
  ! printf 'before\n' | cmp -s - "target.$tool" || fail "$tool: the link's file was not written"
  [ -n "$input" ] || continue
  command_for "$tool" "$input" "$input"
  refused "$tool: its input as output" "$input" "is the input file" "${command[@]}"
done <<'LIST'
pack arrow.pak
unpack arrow.pak
fontsheet
caption-table captions-ok.txt
credits credits-ok.txt
own-module module.xm
compose-music
LIST
cmp -s captions-ok.txt "$gfx/../text/captions.txt" || fail "caption table: its input was changed"
# One exit code for a usage error in every tool: 2, and a line that points to --help.
for tool in pack unpack fontsheet caption-table credits own-module compose-music measure-music; do
  misused "$tool: an unknown option" new.out "--help" "$BIN/lantern-$tool" --no-such-option
done
# Help that standard output cannot take (a full disk): exit 1 and one line, in every tool.
for tool in pack unpack fontsheet caption-table credits own-module compose-music measure-music capture make site; do
  [ -x "$BIN/lantern-$tool" ] || continue  # lantern-site comes with the browser's player
  status=0
  "$BIN/lantern-$tool" --help >/dev/full 2>err || status=$?
  [ "$status" = 1 ] && [ "$(wc -l <err)" = 1 ] || fail "$tool --help into a full disk: exit $status, $(cat err)"
done
# An output named - that a closed standard output cannot take: one line, the output's.
status=0
"$BIN/lantern-own-module" module.xm - >&- 2>err || status=$?
[ "$status" = 1 ] && [ "$(wc -l <err)" = 1 ] || fail "own-module into a closed standard output: exit $status, $(cat err)"
for tool in pack unpack caption-table credits own-module measure-music; do
  command_for "$tool" pipe new.out
  refused "$tool: a pipe as input" new.out "pipe: is a pipe, not a file to read" promptly "${command[@]}"
  command_for "$tool" folder new.out
  refused "$tool: a directory as input" new.out "folder: is a directory, not a file to read" "${command[@]}"
done
echo "tools: ok"
