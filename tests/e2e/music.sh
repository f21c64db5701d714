# The music as a person hears it: silent while loading, playing from the end of loading on. Without the
# module, or without a sound device, the invitation runs silently and ends as usual.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb

capture_frame "" 82 "$work/main.png"   # the main page with the text open

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
start_lantern
wait_for_window 0
wait_for_picture "$work/main.png" || fail "the main page never showed"
sleep 1.5
press_esc_until_exit
expect_credits "with music"
# 48 kHz, 16-bit stereo: the loading screen takes at least 26 frames and the 300 ms pause, so the first
# 0.5 s are silent; the module plays in the last second, well after the main page showed.
python3 - "$work/audio.raw" <<'PY' || fail "the audio does not start after loading"
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
rate = 48000 * 2
loading, playing = samples[: rate // 2], samples[-rate:]
assert len(samples) > 2 * rate, "less than 2 s of audio written"
assert max(map(abs, loading)) == 0, "sound during loading"
assert max(map(abs, playing)) > 1000, "silent after loading"
PY

# The same without the module: a copy of the program and DATA without MUSIC.
mkdir "$work/bin"
cp "$BIN/lantern" "$BIN/lantern-show" "$work/bin/"
cp -r "$BIN/DATA" "$work/bin/"
rm -rf "$work/bin/DATA/MUSIC"
BIN=$work/bin
start_lantern
wait_for_window 0
wait_for_picture "$work/main.png" || fail "no main page without the module"
press_esc_until_exit
expect_credits "without the module"

# No sound device at all.
export SDL_AUDIODRIVER=none-such
start_lantern
wait_for_window 0
wait_for_picture "$work/main.png" || fail "no main page without a sound device"
press_esc_until_exit
expect_credits "without a sound device"
echo "music: ok"
