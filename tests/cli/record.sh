#!/usr/bin/env bash
# lantern-record from the outside: the film's format and length, its pictures against lantern-capture's, the
# sound against the WAV and against the frame the music starts in, a silent track, and outputs never half made.
set -euo pipefail
BIN=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$BIN"

keys="F3@120,Esc@240"            # 239 presents: the text page, then the photo tour
pause=18                         # the 300 ms pause after the last loading picture, at 60 frames a second
film_frames=$((239 + pause))
music_frame=$((32 + pause))      # 0-based film frame: the first picture of the main loop
./lantern-record --keys "$keys" --out "$work/film.mp4" --wav "$work/sound.wav" >/dev/null 2>"$work/err"
[ ! -s "$work/err" ] || fail "a recording wrote to standard error, which is no terminal: $(head -c 200 "$work/err")"

probe() { ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=nw=1:nk=1 "$work/film.mp4" | paste -sd' '; }
[ "$(probe v codec_name,width,height,pix_fmt,r_frame_rate,avg_frame_rate)" = "h264 1280 960 yuv420p 60/1 60/1" ] ||
  fail "video stream: $(probe v codec_name,width,height,pix_fmt,r_frame_rate,avg_frame_rate)"
[ "$(probe a codec_name,sample_rate,channels)" = "aac 48000 2" ] || fail "audio stream: $(probe a codec_name,sample_rate,channels)"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/film.mp4")
[ "$frames" -eq $film_frames ] || fail "$frames frames in the film, want $film_frames"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/film.mp4")
awk -v d="$duration" -v f=$film_frames 'BEGIN { exit !(d * 60 >= f - 1 && d * 60 <= f + 1) }' ||
  fail "the film lasts $duration s, want $film_frames frames"

# Show frame n is film frame n-1 during loading, n-1+pause after it; the last pause frame still shows frame 32.
./lantern-capture --keys "$keys" --png 20,32,100,200 --out "$work/cap" >/dev/null
for pair in 20:19 32:$((31 + pause)) 100:$((99 + pause)) 200:$((199 + pause)); do
  show=${pair%:*} film=${pair#*:}
  ffmpeg -v error -i "$work/film.mp4" -vf "select=eq(n\,$film)" -frames:v 1 "$work/film-$show.png"
  convert "$work/cap/frame-$(printf %05d "$show").png" -scale 200% "$work/ref-$show.png"
  psnr=$(compare -metric PSNR "$work/film-$show.png" "$work/ref-$show.png" null: 2>&1 || true)
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' || fail "film frame $film against show frame $show: $psnr dB"
done

# The film's sound is the WAV's, less than 1 ms apart, and the music begins with the main loop.
ffmpeg -v error -i "$work/film.mp4" -f s16le -ac 2 -ar 48000 "$work/film.raw"
python3 - "$work/sound.wav" "$work/film.raw" $music_frame <<'PY' || fail "the film's sound is not the WAV's"
import operator, struct, sys, wave
w = wave.open(sys.argv[1])
assert (w.getnchannels(), w.getframerate(), w.getsampwidth()) == (2, 48000, 2)
def mono(data):
    s = struct.unpack("<%dh" % (len(data) // 2), data)
    return [s[i] + s[i + 1] for i in range(0, len(s) - 1, 2)]
wav, film = mono(w.readframes(w.getnframes())), mono(open(sys.argv[2], "rb").read())
def first_sound(x):
    return next(i for i, v in enumerate(x) if abs(v) > 64)
music = int(sys.argv[3]) * 800
for name, x in ("wav", wav), ("film", film):
    at = first_sound(x) / 800
    if abs(at - music / 800) > 1:
        sys.exit("%s: the music starts in film frame %.2f, want %d" % (name, at, music // 800))
start, length, reach = music + 4800, 9600, 1200
a = wav[start:start + length]
best = max(range(-reach, reach + 1), key=lambda lag: sum(map(operator.mul, a, film[start + lag:start + lag + length])))
if abs(best) >= 48:
    sys.exit("the film's sound is %d samples off the WAV's" % best)
PY

# The same script gives the same sound every time (no dither).
./lantern-record --keys "$keys" --wav "$work/again.wav" >/dev/null
cmp -s "$work/sound.wav" "$work/again.wav" || fail "two runs gave two different sound tracks"

# Without a module: a silent track, and success.
mkdir -p "$work/quiet/DATA"
cp -r DATA/GFX DATA/INVITE.PAK "$work/quiet/DATA/"
./lantern-record --root "$work/quiet" --keys "Esc@60" --out "$work/quiet.mp4" >/dev/null || fail "no module: exit $?"
loudest=$(ffmpeg -v info -i "$work/quiet.mp4" -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(.*\) dB/\1/p')
[ "$loudest" = "-inf" ] || awk -v v="$loudest" 'BEGIN { exit !(v < -80) }' || fail "no module: the track peaks at $loudest dB"

# Outputs it cannot write: one line, exit 1, nothing left behind.
mkdir "$work/dir"
for out in "$work/none/film.mp4" "$work/dir"; do
  status=0
  ./lantern-record --keys "Esc@40" --out "$out" >/dev/null 2>"$work/err" || status=$?
  [ $status -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "--out $out: exit $status, $(cat "$work/err")"
  [ ! -e "$work/none" ] && [ -z "$(ls -A "$work/dir")" ] || fail "--out $out left a file"
done

# Stopped half way: the old film stays as it was and no new file is left beside it.
cp "$work/quiet.mp4" "$work/old.mp4"
./lantern-record --frames 100000 --out "$work/old.mp4" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -INT $pid
status=0
wait $pid || status=$?
[ $status -ne 0 ] || fail "a stopped recording exited 0"
cmp -s "$work/quiet.mp4" "$work/old.mp4" || fail "a stopped recording changed the old film"
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "a stopped recording left $(ls -A "$work" | grep '^\.')"
echo ok
