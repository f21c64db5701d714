# The picture on screens of other sizes, the window on request, quick taps, Esc in the loading pause and a
# missing picture, as a person sees them. lantern writes a "frame N" line per present to standard error.
BIN=$(realpath "$1")
source "$(dirname "$0")/lib/xvfb.bash"
export SDL_AUDIODRIVER=dummy LANTERN_TRACE_FRAMES=1

# References from the capture tool: the main page; the tour open at photo 1 and, after five turns, at photo 6
# (a whole blink cycle of the arrows each).
capture_frame "" 82 "$work/main.png"
(cd "$BIN" && ./lantern-capture --keys "F3@40" --frames 111 --png 92-111 --out "$work/tour1" >/dev/null)
(cd "$BIN" && ./lantern-capture --keys "F3@40,Right@120,Right@140,Right@160,Right@180,Right@200" --frames 259 \
  --png 240-259 --out "$work/tour6" >/dev/null)

window_size() { xdotool search --onlyvisible --name lANtERn getwindowgeometry | sed -n 's/ *Geometry: //p'; }

# Taps Right and waits for its cross-fade to end, counted in frames, so a busy machine loses no tap.
tap_right() {
  xdotool key Right
  wait_frames 24
}

for screen in 800x600:1 1280x1024:2 1920x1080:2; do
  size=${screen%:*}
  start_xvfb "$size"
  # A display that is not there: one line, and the first display.
  if [ "$size" = 800x600 ]; then export LANTERN_DISPLAY=3; else unset LANTERN_DISPLAY; fi
  start_lantern
  wait_for_window 0
  wait_for_picture "$work/main.png" || fail "$size: the main page never showed: $(cat "$work/unscale.log")"
  [ "$picture_scale" = "${screen#*:}" ] || fail "$size: the picture is at ${picture_scale}x"
  [ "$(window_size)" = "$size" ] || fail "$size: a full-screen window of $(window_size)"
  echo "$size: the picture at ${picture_scale}x, centred, sharp"
  if [ "$size" = 800x600 ]; then
    grep -q "^lantern: LANTERN_DISPLAY=3: no such display (there is 1, numbered from 0); using 0$" "$work/err" ||
      fail "LANTERN_DISPLAY=3: standard error was: $(grep -v '^frame' "$work/err")"
  fi
  [ "$size" = 1920x1080 ] && break
  press_esc_until_exit
  expect_credits "$size"
done

# On the 1920x1080 screen: the tour, a window of the picture at 2x and back, five taps on the way.
hold_key F3 0.1
wait_for_picture "$work"/tour1/frame-*.png || fail "the open tour at 2x matches no captured frame"
xdotool key alt+Return
wait_frames 10
[ "$(window_size)" = 1280x960 ] || fail "Alt+Enter: a window of $(window_size), not 1280x960"
tap_right
tap_right
xdotool key alt+Return
wait_frames 10
[ "$(window_size)" = 1920x1080 ] || fail "the second Alt+Enter: a window of $(window_size)"
tap_right
tap_right
tap_right
wait_for_picture "$work"/tour6/frame-*.png || fail "five taps, two in the window: photo 6 is not shown"
hold_key F11 0.05
wait_frames 10
[ "$(window_size)" = 1280x960 ] || fail "F11: a window of $(window_size)"
press_esc_until_exit
expect_credits "the window and back"
echo "Alt+Enter, F11 and five taps: ok ($(frames_shown) frames)"

# Esc pressed in the 300 ms pause after the last loading frame (32): the run ends with no main-loop frame.
start_xvfb
start_lantern
for _ in $(seq 3000); do
  [ "$(frames_shown)" -ge 32 ] && break
  sleep 0.005
done
xdotool keydown Escape
wait_lantern
xdotool keyup Escape
expect_credits "Esc in the pause"
[ "$(frames_shown)" = 32 ] || fail "Esc in the pause: $(frames_shown) frames shown, not 32"
echo "Esc in the pause: ok"

# A DATA folder without PANEL.PAK: standard output as ever, standard error names the file and its folder.
cp -r "$BIN/DATA" "$work/nopanel"
rm "$work/nopanel/GFX/PANEL.PAK"
mkdir "$work/run" && mv "$work/nopanel" "$work/run/DATA"
status=0
(cd "$work/run" && "$BIN/lantern" >"$work/out" 2>"$work/err") || status=$?
printf 'ptc error: Could not open file.\nptc error: Could not create surface.\n' >"$work/expected"
cmp -s "$work/expected" "$work/out" || fail "no PANEL.PAK: standard output was: $(cat "$work/out") (standard error: $(cat "$work/err"))"
[ "$status" -eq 1 ] || fail "no PANEL.PAK: exit code $status"
grep -q "PANEL.PAK not found in $(realpath "$work/run")/DATA/GFX" "$work/err" ||
  fail "no PANEL.PAK: standard error was: $(cat "$work/err")"
echo "no PANEL.PAK: ok ($(grep -v '^frame' "$work/err"))"
