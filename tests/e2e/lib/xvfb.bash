# Shared by the end-to-end scripts: a private X server and helpers to drive the real program.
# Usage: source it, then start_xvfb; BIN is the build folder holding lantern and DATA.

set -euo pipefail

work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/xvfb.bash"
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# Starts lantern in BIN with its output in $work/out; sets lantern_pid.
start_lantern() {
  (cd "$BIN" && exec ./lantern >"$work/out" 2>"$work/err") &
  lantern_pid=$!
}

# lantern is gone while a test waits for it: how it ended, what it printed, and whether X is still there.
ended_early() {
  local code=0
  wait "$lantern_pid" || code=$?
  local x=running
  kill -0 "$xvfb_pid" 2>/dev/null || x="gone ($(tail -3 "$work/xvfb.log"))"
  fail "lantern ended early with exit code $code: $(grep -av '^frame ' "$work/out" "$work/err"); Xvfb on $DISPLAY: $x"
}

# Waits (at most 30 s) until the window is mapped, then a little for the first frames.
wait_for_window() {
  for _ in $(seq 600); do
    if xdotool search --onlyvisible --name "lANtERn" >/dev/null 2>&1; then
      sleep "${1:-0.3}"
      return 0
    fi
    kill -0 "$lantern_pid" 2>/dev/null || ended_early
    sleep 0.05
  done
  fail "no window appeared within 30 s; lantern printed: $(cat "$work/out" "$work/err"); X said: $(tail -5 "$work/xvfb.log")"
}

# Holds a key long enough to span a few frames: the program reads levels, not presses.
hold_key() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
}

# Holds Esc until the program has ended: a person keeps it down until the screen goes.
press_esc_until_exit() {
  xdotool keydown Escape
  wait_lantern
  xdotool keyup Escape
}

# The capture tool's picture of frame N of a key script, as the reference a screenshot must equal.
capture_frame() {  # script frame out.png
  (cd "$BIN" && ./lantern-capture --keys "$1" --frames "$2" --png "$2" --out "$work/ref" >/dev/null)
  mv "$work/ref/frame-$(printf %05d "$2").png" "$3"
}

# Waits until the screen shows one of the given pictures (at most 30 s: loading may be slow on a busy machine).
# On a screen larger than 640x480 the picture must sit centred at a whole scale, black around it, each source
# pixel a square of equal screen pixels: it is then compared at 1x, and picture_scale says the scale found.
wait_for_picture() {
  for _ in $(seq 100); do
    import -window root -depth 8 "$work/screen.png"
    if [ "$(identify -format %wx%h "$work/screen.png")" != 640x480 ]; then
      unscale_screen "$work/screen.png" "$work/screen.ppm" || { sleep 0.2; continue; }
      convert "$work/screen.ppm" "$work/screen.png"
    fi
    for f in "$@"; do
      same_picture "$work/screen.png" "$f" && { matched=$f; return 0; }
    done
    kill -0 "$lantern_pid" 2>/dev/null || ended_early
    sleep 0.2
  done
  return 1
}

# Waits for lantern to end (at most 30 s) and sets status.
wait_lantern() {
  for _ in $(seq 600); do
    kill -0 "$lantern_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$lantern_pid" 2>/dev/null && { kill -9 "$lantern_pid"; fail "lantern did not end"; }
  status=0
  wait "$lantern_pid" || status=$?
}

expect_credits() {
  printf 'Programing + Gfx : VeRtEx\nLtn Logo         : Kolba\nMusic            : Qu4rk\n' >"$work/credits"
  cmp -s "$work/credits" "$work/out" || fail "$1: expected the credits, got: $(cat "$work/out")"
  [ "$status" -eq 0 ] || fail "$1: exit code $status"
}

# The 640x480 picture out of a screenshot of a larger screen; false (the reason in $work/unscale.log) when the
# picture is not at a whole scale, centred, with black around it.
unscale_screen() {  # screen.png out.ppm
  convert "$1" -depth 8 "ppm:$work/big.ppm"
  picture_scale=$(python3 - "$work/big.ppm" "$2" 2>"$work/unscale.log" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
width, height, pixels = int(parts[1]), int(parts[2]), parts[4]
scale = max(1, min(width // 640, height // 480))
x0, y0 = (width - 640 * scale) // 2, (height - 480 * scale) // 2
row = width * 3
def fail(why):
    sys.exit(f"{width}x{height}: {why}")
for y in range(height):
    line = pixels[y * row:(y + 1) * row]
    inside = y0 <= y < y0 + 480 * scale
    if any(line[:x0 * 3]) or any(line[(x0 + 640 * scale) * 3:]) or (not inside and any(line)):
        fail(f"not black around the picture in row {y}")
out = bytearray()
for y in range(480):
    top = y0 + y * scale
    line = pixels[top * row + x0 * 3:top * row + (x0 + 640 * scale) * 3]
    for k in range(1, scale):
        if pixels[(top + k) * row + x0 * 3:(top + k) * row + (x0 + 640 * scale) * 3] != line:
            fail(f"picture row {y} is not {scale} equal screen rows")
    step = 3 * scale
    for k in range(1, scale):
        for c in range(3):
            if line[c::step] != line[3 * k + c::step]:
                fail(f"picture row {y} is not made of {scale}-pixel runs")
    small = bytearray(640 * 3)
    for c in range(3):
        small[c::3] = line[c::step]
    out += small
open(sys.argv[2], "wb").write(b"P6 640 480 255\n" + bytes(out))
print(scale)
PY
)
}

# The last frame number lantern wrote to standard error (with LANTERN_TRACE_FRAMES set), 0 before the first.
frames_shown() {
  local last
  last=$(grep -a '^frame ' "$work/err" 2>/dev/null | tail -1)
  echo "${last#frame }" | grep -E '^[0-9]+$' || echo 0
}

# Waits (at most 30 s) until lantern has shown N more frames.
wait_frames() {
  local until=$(( $(frames_shown) + $1 ))
  for _ in $(seq 3000); do
    [ "$(frames_shown)" -ge "$until" ] && return 0
    kill -0 "$lantern_pid" 2>/dev/null || ended_early
    sleep 0.01
  done
  fail "lantern stopped showing frames at $(frames_shown)"
}

# True when two pictures show the same RGB565 frame: X expands 16-bit pixels its own way, so compare the
# top 5, 6 and 5 bits of each channel.
same_picture() {
  convert "$1" -depth 8 "rgb:$work/a.rgb"
  convert "$2" -depth 8 "rgb:$work/b.rgb"
  python3 - "$work/a.rgb" "$work/b.rgb" <<'PY'
import sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
five = bytes(v & 0xF8 for v in range(256))
six = bytes(v & 0xFC for v in range(256))
same = len(a) == len(b) and all(a[c::3].translate(m) == b[c::3].translate(m) for c, m in ((0, five), (1, six), (2, five)))
sys.exit(0 if same else 1)
PY
}

# Sanitizer builds: the leak checker stays on, told to pass over what libraries outside the project keep to the
# end (lsan.supp); an unknown leak ends the run with exit code 1, which the tests take for a failure.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
