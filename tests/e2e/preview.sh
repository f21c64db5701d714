# The maker's preview: a key script in LANTERN_KEYS brings the desktop show to a page by itself, as
# `lantern-make DIR --show --page N` asks it to, and the keys a person presses still work beside it.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb
export SDL_AUDIODRIVER=dummy

keys="Right@80,Right@100"
capture_frame "$keys" 140 "$work/page3.png"
LANTERN_KEYS=$keys start_lantern
wait_for_window 0
wait_for_picture "$work/page3.png" || fail "the script did not bring the show to page 3"
press_esc_until_exit
expect_credits "the preview"
echo "the preview: ok"
