#!/usr/bin/env bash
# The build's checks of a maker's files, each with the exact lines it prints: FILE:LINE:COLUMN: error|warning:
# for a place in a text, FILE: error|warning|note: for a whole file.
BIN=$1
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
src=$(cd "$(dirname "$0")/../.." && pwd)
cd "$work"

python3 - <<'PY'
import struct, zlib
def png(name, w, h, depth, colour, rows):
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    raw = b''.join(b'\0' + r for r in rows)
    open(name, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
# a grey ramp, once with 16 bits a channel (v * 257) and once with 8
ramp = range(0, 256, 4)
png('ramp16.png', 64, 1, 16, 2, [b''.join(struct.pack('>HHH', v * 257, v * 257, v * 257) for v in ramp)])
png('ramp8.png', 64, 1, 8, 2, [bytes(c for v in ramp for c in (v, v, v))])
# see-through, two partly transparent, opaque
png('alpha.png', 4, 1, 8, 6, [bytes([9, 9, 9, 0, 9, 9, 9, 1, 9, 9, 9, 128, 9, 9, 9, 255])])
# an XM that loads and plays nothing: one empty pattern, no instruments
header = (b'Extended Module: ' + b'quiet'.ljust(20, b'\0') + b'\x1a' + b'lantern test'.ljust(20, b' ') +
          struct.pack('<HIHHHHHHHH', 0x0104, 276, 1, 0, 2, 1, 0, 1, 6, 125) + bytes(256))
open('quiet.xm', 'wb').write(header + struct.pack('<IBHH', 9, 0, 64, 0))
# twelve pages, the first one line too long for the space above the panel
open('invite.txt', 'w').write('x\n' * 46 + 'czterdziesta siódma\n' + '\fstrona\n' * 11)
# the same text as an editor may save it: in ISO-8859-2, with old Mac line ends, behind a BOM
pages = 'żółw\nidzie\n' + '\fstrona\n' * 11
open('latin2.txt', 'wb').write(pages.encode('iso-8859-2'))
open('mac.txt', 'wb').write(pages.replace('\n', '\r').encode())
open('bom.txt', 'wb').write(b'\xef\xbb\xbf' + pages.encode())
open('plain.txt', 'wb').write(pages.encode())
open('credits-bom.txt', 'wb').write('\ufeffMuzyka: żółw\nGrafika: Ktoś\nKod: My\n'.encode())
open('credits-odd.txt', 'wb').write('Muzyka: Żółw 🎉 € П\nŻ\tb\nc\n'.encode())
open('credits-latin2.txt', 'wb').write('Muzyka: Żółw\nb\nc\n'.encode('iso-8859-2'))
# a ProTracker module of one note, whole and cut inside its sample
import math
mod = b'test'.ljust(20, b'\0') + b'beep'.ljust(22, b'\0') + struct.pack('>HBBHH', 1000, 0, 64, 0, 1000)
mod += (bytes(22) + struct.pack('>HBBHH', 0, 0, 0, 0, 1)) * 30 + bytes([1, 127]) + bytes(128) + b'M.K.'
mod += bytes([0x01, 0xAC, 0x10, 0]) + bytes(64 * 16 - 4) + bytes(int(100 * math.sin(k / 5)) & 0xFF for k in range(2000))
open('Whole.MOD', 'wb').write(mod)
open('cut.mod', 'wb').write(mod[:-1500])
PY
head -c 3000 "$src/assets/gfx/PHT1.png" > cut.png
printf 'GIF89a' > fake.png
head -c 300 "$BIN/DATA/MUSIC/LANTERN_.XM" > truncated.xm
{ echo '| Tu zaczyna się nasza droga.'; cat "$src/assets/text/captions.txt"; } > captions.txt

# check NAME STATUS EXPECTED COMMAND...: the exit status and standard error exactly.
check() {
  local name=$1 want=$2 expected=$3
  shift 3
  local status=0
  "$@" >out 2>err || status=$?
  [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $(cat err)"
  [ "$(cat err)" = "$expected" ] || fail "$name: printed '$(cat err)', not '$expected'"
}

silent=": error: silent for its first 10 seconds: the invitation would play nothing"
check "truncated module" 1 "truncated.xm: warning: cut inside its samples: the file is 300 bytes, its headers ask for 336 (the missing sound plays as silence)
truncated.xm$silent" "$BIN/lantern-own-module" truncated.xm out.xm
check "silent module" 1 "quiet.xm$silent" "$BIN/lantern-own-module" quiet.xm out.xm
[ ! -e out.xm ] || fail "a refused module was copied"
check "line 47" 1 \
  "invite.txt:47:1: error: page 1: screen line 47 would draw over the bottom panel (y 448); a page holds 46 lines" \
  "$BIN/lantern-pack" -q invite.txt INVITE.PAK
check "16-bit PNG" 0 "ramp16.png: note: 16 bits a channel, reduced to 8" "$BIN/lantern-pack" -q ramp16.png ramp16.pak
"$BIN/lantern-pack" -q ramp8.png ramp8.pak
cmp -s ramp16.pak ramp8.pak || fail "16-bit PNG: not the picture its 8-bit twin gives"
check "partial alpha" 0 "alpha.png: warning: 2 partly transparent pixels (alpha 1 to 254) will show opaque" \
  "$BIN/lantern-pack" -q --key black alpha.png alpha.pak
check "a caption added above the others" 1 \
  "captions.txt:13:1: error: caption 10: the tour has 9 photos, one caption each (change a caption's line rather than add one)" \
  "$BIN/lantern-caption-table" captions.txt table.cpp
# A whole-file problem is one line, not one a letter; a BOM is left out with a note.
check "ISO-8859-2 text" 1 "latin2.txt: error: not UTF-8 (line 1 has the byte 0xBF): save it as UTF-8" \
  "$BIN/lantern-pack" -q latin2.txt INVITE.PAK
check "CR line ends" 1 \
  "mac.txt: error: CR line ends (line 1 ends with a carriage return alone): save it with LF or CR LF line ends" \
  "$BIN/lantern-pack" -q mac.txt INVITE.PAK
check "text behind a BOM" 0 "bom.txt: note: starts with a BOM (a byte order mark), which is left out" \
  "$BIN/lantern-pack" -q bom.txt bom.pak
"$BIN/lantern-pack" -q plain.txt plain.pak
cmp -s bom.pak plain.pak || fail "text behind a BOM: not packed as the text without it"
check "credits behind a BOM" 0 "credits-bom.txt: note: starts with a BOM (a byte order mark), which is left out" \
  "$BIN/lantern-credits" credits-bom.txt CREDITS.TXT
[ "$(head -c 6 CREDITS.TXT)" = "Muzyka" ] || fail "credits behind a BOM: the BOM was kept"
check "credits by the text's rules" 1 "credits-odd.txt:1:9: warning: U+017B 'Ż' is drawn as a blank cell
credits-odd.txt:1:14: error: U+1F389 '🎉': the font has no such character
credits-odd.txt:1:16: error: U+20AC '€': the font has no such character
credits-odd.txt:1:18: error: U+041F 'П': the font has no such character
credits-odd.txt:2:1: warning: U+017B 'Ż' is drawn as a blank cell
credits-odd.txt:2:2: error: a control character; a credit is one line of text" \
  "$BIN/lantern-credits" credits-odd.txt CREDITS.TXT
check "ISO-8859-2 credits" 1 "credits-latin2.txt: error: not UTF-8 (line 1 has the byte 0xAF): save it as UTF-8" \
  "$BIN/lantern-credits" credits-latin2.txt CREDITS.TXT
check "PNG cut short" 1 "cut.png: error: not a PNG file, or cut short (libpng: read beyond end of data)" \
  "$BIN/lantern-pack" -q --size 320x173 cut.png cut.pak
check "not a PNG" 1 "fake.png: error: not a PNG file, or cut short" "$BIN/lantern-pack" -q fake.png fake.pak
# Any module libopenmpt plays, by its bytes; one cut inside its samples is a warning.
check "a MOD" 0 "" "$BIN/lantern-own-module" Whole.MOD LANTERN_.XM
grep -q '^Whole.MOD: ProTracker MOD (M.K.), "test", 4 channels, plays 0:07.7, then loops back to order 0$' out ||
  fail "a MOD: the summary is $(cat out)"
check "a module cut inside its samples" 0 \
  "cut.mod: warning: cut inside its samples: the file is 2608 bytes, its headers ask for 4108 (the missing sound plays as silence)" \
  "$BIN/lantern-own-module" cut.mod LANTERN_.XM
check "the composed module, whole" 0 "" "$BIN/lantern-own-module" "$BIN/DATA/MUSIC/LANTERN_.XM" LANTERN_.XM
"$BIN/lantern-own-module" --extensions | grep -qw s3m || fail "--extensions names no s3m"
echo "checks: ok"
