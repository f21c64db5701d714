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
PY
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
check "truncated module" 1 "truncated.xm$silent" "$BIN/lantern-own-module" truncated.xm out.xm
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
echo "checks: ok"
