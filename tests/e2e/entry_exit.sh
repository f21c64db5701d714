# The real program as a person starts and ends it: Esc, a SIGTERM, and a machine with no display.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"

# No display at all: one error line and exit code 1.
status=0
(cd "$BIN" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ./lantern >"$work/out" 2>"$work/err") || status=$?
[ "$(cat "$work/out")" = "ptc error: Could not initialize." ] || fail "no display: got '$(cat "$work/out")'"
[ "$status" -eq 1 ] || fail "no display: exit code $status"

start_xvfb
export SDL_AUDIODRIVER=dummy

# Esc once the first frame is on the screen: it ends at the first frame of the main loop.
start_lantern
wait_for_window 0
press_esc_until_exit
expect_credits "Esc"

start_lantern
wait_for_window 1.0
kill -TERM "$lantern_pid"
wait_lantern
expect_credits "SIGTERM"
echo "entry and exit: ok"
