# The show as a person drives it: wait for the main page, F3, Right, F2, F1, Esc. A screenshot of the open
# photo tour must be one of the pictures the frame capture tool makes for the same state.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb
export SDL_AUDIODRIVER=dummy

start_lantern
wait_for_window 2.0                  # loading, and the text fading in
hold_key F3 0.1
sleep 0.8                            # the photo fade-in is 16 frames
import -window root -depth 8 "$work/screen.png"
hold_key Right 0.05
sleep 0.6
hold_key F2 0.1
sleep 0.6
hold_key F1 0.1
sleep 0.6
hold_key Escape 0.1
wait_lantern
expect_credits "the tour"

# The capture tool's frames of the open photo tour at photo 1: the arrows blink, so take a whole blink cycle.
first=$((32 + 60)); last=$((first + 19))
(cd "$BIN" && ./lantern-capture --keys "F3@40,Esc@$((last + 1))" --png "$first-$last" --out "$work/capture" >/dev/null)
for f in "$work"/capture/frame-*.png; do
  if same_picture "$work/screen.png" "$f"; then
    echo "the tour: screenshot matches $(basename "$f")"
    exit 0
  fi
done
fail "the screenshot matches no captured frame of the open photo tour"
