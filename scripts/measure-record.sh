#!/usr/bin/env bash
# Records the tour from the build folder's DATA as MP4 and as WebM with the chosen settings and prints, for each
# side by side: the film's size a minute, the recording speed as a multiple of real time (all cores), the worst
# and the mean frame's PSNR against lantern-capture's frames at scale 2, how many times the decoded picture
# changes against the show's own changes (a repeat decoded as anything but an exact copy counts), the keyframes,
# how long a seek takes in Chromium's <video> (scripts/measure-seek.mjs) and the loudness. Then the picture's
# bytes for 10 minutes on one text page and its seeks, and the preview's size and PSNR. Needs ffmpeg and ffprobe
# (Debian's ffmpeg), chromium and web/node_modules (cd web && npm ci).
# Extra settings to compare, one film per space-separated item: X264="preset=ultrafast qp=18" for the MP4,
# AV1="cpu-used=4 crf=16" for the WebM (as --x264 and --av1 take them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/lib/measure.bash
need_tools ffmpeg ffprobe node
need_browser
build=$(realpath "${BUILD_DIR:-build}")
[ -x "$build/lantern-record" ] || fail "no lantern-record in $build (build it first)"
use_work

# The show's frames once: each distinct picture as a PNG, and film frame k (from 1) as ref/k.png, a link to
# the picture it shows. The film holds the 300 ms pause after loading as 18 more frames of show frame 32.
# The closing card after the show's last frame has no capture frame; the comparison ends before it.
"$build/lantern-capture" --root "$build" --tour --out "$work/cap" >/dev/null
python3 - "$work/cap/frames.tsv" "$work/firsts" "$work/links" <<'PY'
import sys
rows = [line.split("\t") for line in open(sys.argv[1]).read().splitlines()[1:]]
show = [int(r[0]) for r in rows]
film = show[:32] + [32] * 18 + show[32:]
hashes = {int(r[0]): r[1] for r in rows}
first = {}
for f in show:
    first.setdefault(hashes[f], f)
open(sys.argv[2], "w").write(",".join(str(f) for f in sorted(set(first.values()))))
with open(sys.argv[3], "w") as out:
    for k, f in enumerate(film, 1):
        out.write("%d %05d\n" % (k, first[hashes[f]]))
PY
"$build/lantern-capture" --root "$build" --tour --png "$(cat "$work/firsts")" --out "$work/cap" >/dev/null
mkdir "$work/ref"
while read -r k f; do ln -s "$work/cap/frame-$f.png" "$work/ref/$(printf %05d "$k").png"; done <"$work/links"
compared=$(wc -l <"$work/links")
show_changes=$(awk '$2 != last { n++; last = $2 } END { print n }' "$work/links")

# A film's figures on one line: label, file, recording seconds, CPU seconds. A still picture is held as one frame
# a second, so the film is decoded at 60 frames a second to be compared.
report() {
  local label=$1 film=$2 wall=$3 cpu=$4 length bytes psnr changes keys seek loud
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$film")
  bytes=$(stat -c %s "$film")
  ffmpeg -v error -i "$film" -framerate 60 -i "$work/ref/%05d.png" -lavfi \
    "[0:v]fps=60,scale=in_color_matrix=bt709:in_range=tv,format=rgb24[a];[1:v]scale=iw*2:ih*2:flags=neighbor,format=rgb24[b];[a][b]psnr=stats_file=$work/psnr:shortest=1" \
    -f null -
  psnr=$(sed -n 's/^n:\([0-9]*\) .*psnr_avg:\([0-9.inf]*\).*/\1 \2/p' "$work/psnr" |
    awk '{ s += ($2 == "inf" ? 99 : $2); if (NR == 1 || $2 < w) { w = $2; f = $1 } } END { printf "%s dB (film frame %d), mean %.1f dB", w, f - 1, s / NR }')
  changes=$(ffmpeg -v error -i "$film" -map 0:v -vf fps=60 -frames:v "$compared" -f framemd5 - | grep -v '^#' |
    awk -F', ' '$NF != last { n++; last = $NF } END { print n }')
  keys=$(ffprobe -v error -select_streams v -show_entries packet=flags,size -of csv=p=0 "$film" |
    awk -F, '$2 ~ /K/ { n++; if ($1 > big) big = $1 } END { printf "%d keyframes, the largest %.0f kB", n, big / 1e3 }')
  seek=$(node scripts/measure-seek.mjs "$film")
  loud=$(ffmpeg -nostats -i "$film" -af ebur128=peak=true -f null - 2>&1 |
    awk '/^ +I:/ { i = $2 } /^ +Peak:/ { p = $2 } END { printf "%s LUFS, true peak %s dBTP", i, p }')
  loud="$loud; sound $(ffprobe -v error -select_streams a -show_entries packet=size -of csv=p=0 "$film" |
    awk -v f="$length" '{ b += $1 } END { printf "%.0f kbit/s", b * 8 / f / 1000 }')"
  awk -v l="$label" -v f="$length" -v w="$wall" -v c="$cpu" -v b="$bytes" 'BEGIN {
    printf "%-26s %.1f MB, %.2f MB a minute; %.1f s of film in %.1f s (%.1f s of CPU): %.1fx real time\n",
           l, b / 1e6, b / 1e6 / (f / 60), f, w, c, f / w }'
  echo "    worst frame $psnr; $changes picture changes (the show's $show_changes)"
  echo "    $keys; $seek; $loud"
}

# Records one film of the tour and reports it: its kind (mp4, webm), a name, the encoder options' flag and value.
measure() {
  local kind=$1 name=$2 options=()
  [ -z "${4:-}" ] || options=("$3" "$4")
  local film="$work/$name.$kind"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/lantern-record" --root "$build" --tour "${options[@]}" \
    "$([ "$kind" = mp4 ] && echo --out || echo --webm)" "$film" >/dev/null
  read -r wall user sys <"$work/time"
  report "$kind ${4:-chosen}" "$film" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
}

echo "$(nproc) cores; the show's tour: $compared frames compared"
measure mp4 tour
measure webm tour
n=0
for extra in ${X264:-}; do measure mp4 "extra$((n += 1))" --x264 "$extra"; done
for extra in ${AV1:-}; do measure webm "extra$((n += 1))" --av1 "$extra"; done

# Ten minutes on the first text page: what the picture of a still stretch costs, and its seeks.
"$build/lantern-record" --root "$build" --keys "Esc@36048" --out "$work/still.mp4" --webm "$work/still.webm" >/dev/null
for film in still.mp4 still.webm; do
  ffprobe -v error -select_streams v -show_entries packet=flags,size -of csv=p=0 "$work/$film" |
    awk -F, -v f="${film#still.}" '{ b += $1; n++ } $2 ~ /K/ { k++; kb += $1 } END {
      printf "10 minutes on one page, %-4s picture %.2f MB: %d keyframes %.2f MB, %d other frames; ", f, b / 1e6, k, kb / 1e6, n - k }'
  node scripts/measure-seek.mjs "$work/$film"
done

# The preview: the tour's first 5 seconds at 640x480 against the show's frames. The animated WebP holds a
# picture that stays as one frame with its duration; each is compared with the film frame it starts at.
"$build/lantern-record" --root "$build" --tour --preview "$work/preview.webp" >/dev/null
convert "$work/preview.webp" -coalesce "$work/preview-%04d.png"
python3 - "$work/preview.webp" <<'PY' >"$work/starts"
import struct, sys
d, at, start = open(sys.argv[1], "rb").read(), 12, 0
while at + 8 <= len(d):
    tag, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
    if tag == b"ANMF":
        print(round(start * 60 / 1000) + 1)
        start += int.from_bytes(d[at + 8 + 12:at + 8 + 15], "little")
    at += 8 + size + (size & 1)
PY
worst=$(paste <(ls "$work"/preview-*.png) "$work/starts" | while read -r png k; do
  compare -metric PSNR "$png" "$work/ref/$(printf %05d "$k").png" null: 2>&1 || true
  echo
done | awk '$1 != "inf" { s += $1; n++; if (n == 1 || $1 < w) w = $1 }
  END { if (n == 0) printf "every one of %d pictures exact", NR
        else printf "worst frame %.1f dB, mean of the %d inexact %.1f dB, over %d pictures", w, n, s / n, NR }')
echo "preview: $(awk -v b="$(stat -c %s "$work/preview.webp")" 'BEGIN { printf "%.2f MB", b / 1e6 }'), $worst"
