#!/usr/bin/env bash
# lantern-record from the outside: the film's format and length, its pictures against lantern-capture's, the
# sound against the WAV and against the frame the music starts in, the other outputs (WebM, preview, poster,
# chapters), a larger frame, full chroma, the tour's loudness, a silent track, and outputs never half made.
set -euo pipefail
BIN=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$BIN"

keys="F3@120,Esc@240"            # 239 presents: the text page, then the photo tour
pause=18                         # the 300 ms pause after the last loading picture, at 60 frames a second
card=120                         # the closing card of the credits, 2 s
film_frames=$((239 + pause + card))
music_frame=$((32 + pause))      # 0-based film frame: the first picture of the main loop
./lantern-record --keys "$keys" --out "$work/film.mp4" --wav "$work/sound.wav" \
  --preview "$work/preview.webp" --poster "$work/poster.png" >"$work/out" 2>"$work/err"
[ ! -s "$work/err" ] || fail "a recording wrote to standard error, which is no terminal: $(head -c 200 "$work/err")"
[ "$(grep -c . "$work/out")" -eq 3 ] || fail "the invitation's credits should be printed once: $(cat "$work/out")"

# A still picture is held as one frame a second, so the film's frames are decoded at 60 a second to be compared.
at60() { local film=$1 then=$2; shift 2; ffmpeg -v error -i "$film" -map 0:v -vf "fps=60${then:+,$then}" "$@"; }
probe() { ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=nw=1:nk=1 "$work/film.mp4" | paste -sd' '; }
[ "$(probe v codec_name,profile,width,height,pix_fmt,r_frame_rate)" = "h264 High 1280 960 yuv420p 60/1" ] ||
  fail "video stream: $(probe v codec_name,profile,width,height,pix_fmt,r_frame_rate)"
[ "$(probe a codec_name,sample_rate,channels)" = "aac 48000 2" ] || fail "audio stream: $(probe a codec_name,sample_rate,channels)"
frames=$(at60 "$work/film.mp4" "" -f framemd5 - | grep -vc '^#')
[ "$frames" -eq $film_frames ] || fail "$frames frames in the film, want $film_frames"
# Each frame starts on a film frame, none lasts more than 1 s, the last to the end; the still ones are held.
ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 "$work/film.mp4" | sort -n | awk -v f=$film_frames '
  { t = $1 * 60; k = int(t + 0.5); if (t - k > 0.01 || k - t > 0.01 || (NR > 1 && k - last > 60)) exit 1; last = k; n++ }
  END { exit !(last == f - 1 && n < f / 2) }' || fail "the film's frames are not held on the grid of film frames, for at most 1 s"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/film.mp4")
awk -v d="$duration" -v f=$film_frames 'BEGIN { exit !(d * 60 >= f - 1 && d * 60 <= f + 1) }' ||
  fail "the film lasts $duration s, want $film_frames frames"

# Show frame n is film frame n-1 during loading, n-1+pause after it; the last pause frame still shows frame 32.
./lantern-capture --keys "$keys" --png 20,32,100,200 --out "$work/cap" >/dev/null
for pair in 20:19 32:$((31 + pause)) 100:$((99 + pause)) 200:$((199 + pause)); do
  show=${pair%:*} film=${pair#*:}
  at60 "$work/film.mp4" "select=eq(n\,$film)" -frames:v 1 "$work/film-$show.png"
  convert "$work/cap/frame-$(printf %05d "$show").png" -scale 200% "$work/ref-$show.png"
  psnr=$(compare -metric PSNR "$work/film-$show.png" "$work/ref-$show.png" null: 2>&1 || true)
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' || fail "film frame $film against show frame $show: $psnr dB"
done

# Every frame decodes without a complaint (the repeats between the encoder's frames are numbered to fit).
errors=$(ffmpeg -v error -i "$work/film.mp4" -f null - 2>&1)
[ -z "$errors" ] || fail "the film does not decode cleanly: $(echo "$errors" | head -3)"

# The WebM (at scale 1, where the encoder takes a quarter of the time) of photos whose arrows blink, 2 s of changed
# pictures and a keyframe after the first: it has every frame, each repeat decoded as an exact copy (the picture
# changes as often as the show's does), one keyframe where one is due and not another of the encoder's after it;
# its picture and sound start together.
webm_keys="F3@40,Right@90,Right@140,Right@190,Esc@240"
./lantern-record --keys "$webm_keys" --scale 1 --webm "$work/film.webm" >/dev/null
./lantern-capture --keys "$webm_keys" --out "$work/changes" >/dev/null
[ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/film.webm" | paste -sd' ')" = "av1 opus" ] ||
  fail "WebM streams: $(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/film.webm")"
at60 "$work/film.webm" "" -f framemd5 - | grep -v '^#' | awk -F', ' '{ print $NF }' >"$work/webm.md5"
[ "$(wc -l <"$work/webm.md5")" -eq $film_frames ] || fail "$(wc -l <"$work/webm.md5") frames in the WebM, want $film_frames"
show_changes=$(awk -F'\t' 'NR > 1 && $2 != last { n++; last = $2 } END { print n + 1 }' "$work/changes/frames.tsv")
webm_changes=$(uniq "$work/webm.md5" | wc -l)
[ "$webm_changes" -eq "$show_changes" ] || fail "the WebM's picture changes $webm_changes times, the show's with its card $show_changes"
keyframes=$(ffprobe -v error -select_streams v -show_entries packet=pts,flags -of csv=p=0 "$work/film.webm" |
  awk -F, '$2 ~ /K/ { printf "%s%d", n++ ? " " : "", $1 * 60 / 1000 + 0.5 }')
[ "${keyframes% *}" = 0 ] && [ "${keyframes#* }" -gt 150 ] && [ "${keyframes#* }" -lt 239 ] ||
  fail "the WebM's keyframes are film frames $keyframes, want 0 and one after 2 s of changes"
[ "$(ffprobe -v error -select_streams v -show_entries stream=start_time -of csv=p=0 "$work/film.webm")" = 0.000000 ] ||
  fail "the WebM's picture does not start at 0"
opus=$(ffprobe -v error -select_streams a -show_entries packet=size -of csv=p=0 "$work/film.webm" |
  awk -v f=$film_frames '{ b += $1 } END { printf "%.0f", b * 8 / (f / 60) / 1000 }')
[ "$opus" -ge 100 ] && [ "$opus" -le 140 ] || fail "the WebM's sound takes $opus kbit/s, want about 128"
chapters=$(ffprobe -v error -show_chapters -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 "$work/film.mp4" | paste -sd';')
want="0.000000,Wczytywanie;$(awk -v f=$music_frame 'BEGIN { printf "%.6f", f / 60 }'),Zaproszenie 1/12"
want="$want;$(awk -v f=$((119 + pause)) 'BEGIN { printf "%.6f", f / 60 }'),Dojazd 1/9"
want="$want;$(awk -v f=$((239 + pause)) 'BEGIN { printf "%.6f", f / 60 }'),Koniec"
awk -v got="$chapters" -v want="$want" 'BEGIN {
  n = split(got, g, ";"); m = split(want, w, ";"); if (n != m) exit 1
  for (i = 1; i <= n; i++) { split(g[i], a, ","); split(w[i], b, ","); if (a[2] != b[2] || a[1] - b[1] > 0.002 || b[1] - a[1] > 0.002) exit 1 }
}' || fail "chapters: $chapters; want $want"

# The preview: an animated WebP that loops for ever, under 2 MB; the poster: the main page, exact.
python3 - "$work/preview.webp" <<'PY' || fail "the preview is not a looping animated WebP under 2 MB"
import struct, sys
d = open(sys.argv[1], "rb").read()
assert d[:4] == b"RIFF" and d[8:12] == b"WEBP" and len(d) < 2e6
chunks, at = {}, 12
while at + 8 <= len(d):
    tag, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
    chunks.setdefault(tag, []).append(d[at + 8:at + 8 + size])
    at += 8 + size + (size & 1)
assert chunks[b"VP8X"][0][0] & 2, "no animation flag"
assert struct.unpack("<H", chunks[b"ANIM"][0][4:6])[0] == 0, "does not loop for ever"
assert len(chunks[b"ANMF"]) > 10
PY
./lantern-capture --keys "$keys" --png 48 --out "$work/cap" >/dev/null
convert "$work/cap/frame-00048.png" -scale 200% "$work/main-page.png"
[ "$(compare -metric AE "$work/poster.png" "$work/main-page.png" null: 2>&1)" = 0 ] || fail "the poster is not the main page"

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

# The music fades out over the closing card instead of stopping at full level.
python3 - "$work/sound.wav" $((card * 800)) <<'PY' || fail "the sound does not fade out over the closing card"
import struct, sys, wave
w = wave.open(sys.argv[1])
s = struct.unpack("<%dh" % (2 * w.getnframes()), w.readframes(w.getnframes()))
def loudest(a, b):
    return max(abs(v) for v in s[2 * a:2 * b])
end, card = len(s) // 2, int(sys.argv[2])
before = loudest(end - card - 9600, end - card)
assert before > 1000, "no music before the card to fade"
assert loudest(end - card // 2 - 2400, end - card // 2 + 2400) > before / 10, "the music stops before the card ends"
assert loudest(end - card // 8, end) < before / 4 and loudest(end - 8, end) < 200
PY

# The same script gives the same files, byte for byte, on one core as on all of them (no encoder's frames
# depend on the cores), and the same sound (no dither). At scale 1, where the encoders take a quarter of the time.
for run in all one; do
  on=()
  [ $run = all ] || on=(taskset -c 0)
  "${on[@]}" ./lantern-record --keys "Esc@40" --scale 1 --out "$work/$run.mp4" --webm "$work/$run.webm" --preview "$work/$run.webp" \
    --poster "$work/$run.png" --wav "$work/$run.wav" >/dev/null
done
for kind in mp4 webm webp png wav; do
  cmp -s "$work/all.$kind" "$work/one.$kind" || fail "one core and $(nproc) gave two different $kind files"
done

# The closing card: the credits of DATA, white on black, centred; another credits file gives another card.
bounds() {
  ffmpeg -v error -sseof -0.1 -i "$1" -frames:v 1 -y "$work/last.png"
  convert "$work/last.png" -threshold 50% -trim -format '%w %h %X %Y' info:
}
centred() { awk -v b="$1" 'BEGIN { split(b, a, " "); x = a[3] + a[1] / 2; y = a[4] + a[2] / 2
  exit !(a[1] > 100 && a[2] >= 40 && x > 636 && x < 644 && y > 476 && y < 484) }'; }
full=$(bounds "$work/film.mp4")
centred "$full" || fail "the closing card's credits are not centred text: $full"

# Without a module: a silent track, and success; its credits file's own lines on the card.
mkdir -p "$work/quiet/DATA"
cp -r DATA/GFX DATA/INVITE.PAK "$work/quiet/DATA/"
printf 'Gfx : A\nMusic : B\nCode : C\n' >"$work/quiet/DATA/CREDITS.TXT"
./lantern-record --root "$work/quiet" --keys "Esc@60" --out "$work/quiet.mp4" >"$work/out" || fail "no module: exit $?"
[ "$(head -1 "$work/out")" = "Gfx : A" ] || fail "no module: the credits printed are $(head -1 "$work/out")"
short=$(bounds "$work/quiet.mp4")
centred "$short" && [ "${short%% *}" -lt $(( ${full%% *} / 2 )) ] || fail "the card does not show DATA's credits: $short"
loudest=$(ffmpeg -v info -i "$work/quiet.mp4" -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(.*\) dB/\1/p')
[ "$loudest" = "-inf" ] || awk -v v="$loudest" 'BEGIN { exit !(v < -80) }' || fail "no module: the track peaks at $loudest dB"

# Settings it cannot take: one line, no file; exit 2 for what the command line alone shows, 1 for what the
# encoder refuses.
while read -r want args; do
  status=0
  ./lantern-record --keys "Esc@40" $args --out "$work/bad.mp4" >/dev/null 2>"$work/err" || status=$?
  [ $status -eq "$want" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -e "$work/bad.mp4" ] ||
    fail "$args: exit $status, want $want, $(cat "$work/err")"
done <<'CASES'
1 --x264 bogus=1
1 --x264 preset=nonsense
2 --frame 641x480
2 --frame 600x480
2 --loudness -100
2 --scale 2 --frame 1920x1080
2 --tour --keys Esc@40
CASES
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "a refused setting left $(ls -A "$work" | grep '^\.')"

# A 1920x1080 frame: the 1280x960 picture centred on black, as at scale 2. Full chroma at scale 3 keeps the
# coloured edges that 4:2:0 smears across two picture pixels.
./lantern-record --keys "Esc@80" --frame 1920x1080 --out "$work/wide.mp4" --poster "$work/wide-poster.png" >/dev/null
./lantern-record --keys "Esc@80" --scale 3 --chroma full --out "$work/odd.mp4" >/dev/null
./lantern-capture --keys "Esc@80" --png 70 --out "$work/cap" >/dev/null
[ "$(ffprobe -v error -select_streams v -show_entries stream=width,height,pix_fmt -of csv=p=0 "$work/wide.mp4")" = "1920,1080,yuv420p" ] ||
  fail "--frame 1920x1080 gave $(ffprobe -v error -select_streams v -show_entries stream=width,height,pix_fmt -of csv=p=0 "$work/wide.mp4")"
[ "$(ffprobe -v error -select_streams v -show_entries stream=width,pix_fmt -of csv=p=0 "$work/odd.mp4")" = "1920,yuv444p" ] ||
  fail "--scale 3 --chroma full is not 1920 wide in yuv444p"
at60 "$work/wide.mp4" "select=eq(n\,$((69 + pause)))" -frames:v 1 "$work/wide.png"
at60 "$work/odd.mp4" "select=eq(n\,$((69 + pause))),scale=in_color_matrix=bt709:in_range=tv,format=rgb24" -frames:v 1 "$work/odd.png"
convert "$work/cap/frame-00070.png" -scale 200% "$work/ref-wide.png"
convert "$work/cap/frame-00070.png" -scale 300% "$work/ref-odd.png"
convert "$work/wide.png" -crop 1280x960+320+60 +repage "$work/wide-inner.png"
for pair in wide-inner:ref-wide odd:ref-odd; do
  psnr=$(compare -metric PSNR "$work/${pair%:*}.png" "$work/${pair#*:}.png" null: 2>&1 || true)
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' || fail "${pair%:*} against the show's frame: $psnr dB"
done
# The poster at that size: the main page's pixels exactly where the film's picture is, black around them.
convert "$work/wide-poster.png" -crop 1280x960+320+60 +repage "$work/wide-poster-inner.png"
convert "$work/wide-poster.png" -fill black -draw "rectangle 320,60 1599,1019" "$work/wide-poster-border.png"
[ "$(compare -metric AE "$work/wide-poster-inner.png" "$work/main-page.png" null: 2>&1)" = 0 ] &&
  [ "$(convert "$work/wide-poster-border.png" -format '%[fx:maxima]' info:)" = 0 ] ||
  fail "the 1920x1080 poster does not hold the main page at (320, 60) on black"
border=$(convert "$work/wide.png" -crop 320x1080+0+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
awk -v b="$border" 'BEGIN { exit !(b < 0.05) }' || fail "the border beside the picture is not black ($border)"

# The tour's sound at -14 LUFS with its true peak at most -1 dBTP, in the film and in the WAV. The whole tour:
# the loudness is the whole track's, and a part of it may need another gain. At scale 1: the picture here is only
# decoded.
./lantern-record --tour --scale 1 --out "$work/tour.mp4" --wav "$work/tour.wav" >/dev/null
errors=$(ffmpeg -v error -i "$work/tour.mp4" -an -f null - 2>&1)
[ -z "$errors" ] || fail "the tour does not decode cleanly: $(echo "$errors" | head -3)"
for f in tour.mp4 tour.wav; do
  ffmpeg -nostats -i "$work/$f" -af ebur128=peak=true -f null - 2>&1 | awk -v f=$f '
    /^ +I:/ { i = $2 } /^ +Peak:/ { p = $2 }
    END { if (!(i >= -14.5 && i <= -13.5 && p <= -1)) { print f ": " i " LUFS, true peak " p " dBTP"; exit 1 } }' >&2 ||
    fail "the tour's loudness"
done

# Outputs it cannot write: one line, exit 1, nothing left behind.
mkdir "$work/dir"
for out in "$work/none/film.mp4" "$work/dir"; do
  status=0
  ./lantern-record --keys "Esc@40" --out "$out" >/dev/null 2>"$work/err" || status=$?
  [ $status -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "--out $out: exit $status, $(cat "$work/err")"
  [ ! -e "$work/none" ] && [ -z "$(ls -A "$work/dir")" ] || fail "--out $out left a file"
done

# Stopped half way by any signal: the old film stays as it was, with its mode, and no new file is left beside
# it; a replaced film keeps the old one's mode. A file size limit fails the run the same way, with one line.
cp "$work/quiet.mp4" "$work/old.mp4"
chmod 600 "$work/old.mp4"
for pair in INT:130 TERM:143 HUP:129; do
  ./lantern-record --frames 100000 --out "$work/old.mp4" --wav "$work/old.wav" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  kill -${pair%:*} $pid
  status=0
  wait $pid || status=$?
  [ $status -eq ${pair#*:} ] || fail "SIG${pair%:*} ended the recording with $status, want ${pair#*:}"
  cmp -s "$work/quiet.mp4" "$work/old.mp4" || fail "a stopped recording changed the old film"
  [ -z "$(ls -A "$work" | grep '^\.')" ] || fail "SIG${pair%:*} left $(ls -A "$work" | grep '^\.')"
done
status=0
(ulimit -f 200; ./lantern-record --keys "Esc@600" --out "$work/old.mp4" >/dev/null 2>"$work/err") || status=$?
[ $status -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "a full disk: exit $status, $(cat "$work/err")"
cmp -s "$work/quiet.mp4" "$work/old.mp4" && [ -z "$(ls -A "$work" | grep '^\.')" ] || fail "a full disk left a file"
# Killed outright (SIGKILL, a power cut) it leaves nothing: its files have no name until they are complete. A
# named temporary file of an output that no writer holds (one a file system without unnamed files made, its
# writer killed) goes with the next run that writes that output.
./lantern-record --frames 100000 --out "$work/old.mp4" --webm "$work/old.webm" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -KILL $pid
wait $pid || true
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "SIGKILL left $(ls -A "$work" | grep '^\.')"
: >"$work/.old.mp4.lantern-Ab12Cd"
./lantern-record --keys "Esc@40" --out "$work/old.mp4" >/dev/null
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "the next run left $(ls -A "$work" | grep '^\.')"
[ "$(stat -c %a "$work/old.mp4")" = 600 ] || fail "the replaced film's mode became $(stat -c %a "$work/old.mp4")"
echo ok
