# The show as a person drives it: wait for the main page, F3, Right, F2, F1, Esc. Each screen must be one of the
# pictures the frame capture tool makes for the same state.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb
export SDL_AUDIODRIVER=dummy

# References from the capture tool: the main page with the text open; the open tour at photo 1 (its arrows blink,
# so a whole blink cycle of frames); the notice open.
capture_frame "" 82 "$work/main.png"
(cd "$BIN" && ./lantern-capture --keys "F3@40" --frames 111 --png 92-111 --out "$work/tour" >/dev/null)
capture_frame "F2@40" 82 "$work/notice.png"

start_lantern
wait_for_window 0
wait_for_picture "$work/main.png" || fail "the main page never showed"
hold_key F3 0.1
wait_for_picture "$work"/tour/frame-*.png || fail "the open photo tour matches no captured frame"
echo "the tour: the screen matches $(basename "$matched")"
hold_key Right 0.05
sleep 0.6
hold_key F2 0.1
wait_for_picture "$work/notice.png" || fail "the notice matches no captured frame"
hold_key F1 0.1
sleep 0.6
press_esc_until_exit
expect_credits "the tour"
echo "the tour: ok"
