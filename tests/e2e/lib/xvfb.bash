# Shared by the end-to-end scripts: a private X server and helpers to drive the real program.
# Usage: source it, then start_xvfb; BIN is the build folder holding lantern and DATA.

set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A 640x480 screen: the window covers it, so a screenshot is the picture pixel for pixel.
start_xvfb() {
  exec 7>"$work/display"
  Xvfb -displayfd 7 -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
}

# Starts lantern in BIN with its output in $work/out; sets lantern_pid.
start_lantern() {
  (cd "$BIN" && exec ./lantern >"$work/out" 2>"$work/err") &
  lantern_pid=$!
}

# Waits until the window is mapped, then a little for the first frames.
wait_for_window() {
  for _ in $(seq 200); do
    if xdotool search --onlyvisible --name "lANtERn" >/dev/null 2>&1; then
      sleep "${1:-0.3}"
      return 0
    fi
    kill -0 "$lantern_pid" 2>/dev/null || fail "lantern ended early: $(cat "$work/out" "$work/err")"
    sleep 0.05
  done
  fail "no window appeared"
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
wait_for_picture() {
  for _ in $(seq 100); do
    import -window root -depth 8 "$work/screen.png"
    for f in "$@"; do
      same_picture "$work/screen.png" "$f" && { matched=$f; return 0; }
    done
    kill -0 "$lantern_pid" 2>/dev/null || fail "lantern ended early: $(cat "$work/out" "$work/err")"
    sleep 0.2
  done
  return 1
}

# Waits for lantern to end (at most 20 s) and sets status.
wait_lantern() {
  for _ in $(seq 400); do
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

# Sanitizer builds: D-Bus and the libraries SDL opens and closes for the window keep some memory to the end,
# which the leak checker cannot even name once they are unloaded. The unit tests check the program's own
# memory on the same code paths with the leak checker on.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
