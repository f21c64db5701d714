# While nothing moves, frames are not drawn again; a window whose picture was hidden or rebuilt must still show
# it at once: after another window covered it and went away, and after a switch to a window and back, the screen
# equals the capture tool's frame for that state.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb
export SDL_AUDIODRIVER=dummy
capture_frame "" 82 "$work/main.png"

start_lantern
wait_for_window 0
wait_for_picture "$work/main.png" || fail "the main page never showed"

# Another window over the whole screen, then away: what it covered is drawn again by the invitation.
xmessage -geometry 640x480+0+0 -center "over the invitation" &
cover_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name xmessage >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 0.3
import -window root -depth 8 "$work/covered.png"
same_picture "$work/covered.png" "$work/main.png" && fail "the covering window did not cover the invitation"
kill "$cover_pid"
wait "$cover_pid" 2>/dev/null || true
sleep 0.3
import -window root -depth 8 "$work/uncovered.png"
same_picture "$work/uncovered.png" "$work/main.png" || fail "after the covering window went, the screen lost the picture"

# To a window and back to full screen: the picture is there again with no frame changing.
xdotool key alt+Return
sleep 0.5
xdotool key alt+Return
sleep 0.5
import -window root -depth 8 "$work/switched.png"
same_picture "$work/switched.png" "$work/main.png" || fail "after a switch to a window and back, the picture is not shown"

press_esc_until_exit
expect_credits "expose"
echo "expose: ok"
