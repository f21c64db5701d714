# The show on Wayland without a graphics card: a nested weston (its X11 backend inside Xvfb, the pixman renderer
# drawing on the CPU), and the show with no DISPLAY, only WAYLAND_DISPLAY. Keys reach it through weston's own X11
# window, which weston passes on to the focused client; the X screen shows weston's output, the picture at 2x.
BIN=$(realpath "$1")
source "$(dirname "$0")/lib/xvfb.bash"
command -v weston >/dev/null || { echo "weston is missing (bash scripts/setup.sh --test): skipped"; exit 77; }
export SDL_AUDIODRIVER=dummy LANTERN_TRACE_FRAMES=1
# Sanitizer builds: on Wayland, libdecor, libwayland-client and the libraries SDL loads for them and unloads again
# keep memory to the end, which the leak checker can name only in part; the X11 tests check with it on.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

capture_frame "" 82 "$work/main.png"
(cd "$BIN" && ./lantern-capture --keys "F3@40" --frames 111 --png 92-111 --out "$work/tour1" >/dev/null)

weston_pid=
stop_weston() {
  [ -n "$weston_pid" ] || return 0
  kill "$weston_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$weston_pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
}
trap 'stop_weston; cleanup' EXIT

start_xvfb 1280x1024
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime weston --backend=x11-backend.so --use-pixman --width=1280 --height=1024 \
  --shell=kiosk-shell.so --socket=lantern-test --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 600); do
  [ -S "$work/runtime/lantern-test" ] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended: $(tail -5 "$work/weston.log")"
  sleep 0.05
done
[ -S "$work/runtime/lantern-test" ] || fail "weston made no socket within 30 s: $(tail -5 "$work/weston.log")"

(cd "$BIN" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=lantern-test ./lantern \
  >"$work/out" 2>"$work/err") &
lantern_pid=$!
wait_for_picture "$work/main.png" || fail "the main page never showed: $(cat "$work/unscale.log")"
[ "$picture_scale" = 2 ] || fail "the picture is at ${picture_scale}x"
hold_key F3 0.1
wait_for_picture "$work"/tour1/frame-*.png || fail "F3 through weston: the tour does not open"
kill -TERM "$lantern_pid"
wait_lantern
expect_credits "SIGTERM on Wayland"
echo "Wayland with the pixman renderer: the picture at 2x, F3, SIGTERM: ok ($(frames_shown) frames)"
