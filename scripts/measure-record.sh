#!/usr/bin/env bash
# Records the tour from the build folder's DATA with the chosen settings and with x264's fastest preset, and
# prints for each the film's size per minute, the recording speed as a multiple of real time (all cores) and
# the worst frame's PSNR against lantern-capture's frames at scale 2, and how long a seek takes in Chromium's
# <video> (scripts/measure-seek.mjs). Needs ffmpeg and ffprobe (Debian's ffmpeg), chromium and web/node_modules
# (cd web && npm ci).
# Extra settings to compare: X264="preset=faster,crf=16 tune=animation" (one film per space-separated item).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/lib/measure.bash
need_tools ffmpeg ffprobe node
need_browser
build=$(realpath "${BUILD_DIR:-build}")
[ -x "$build/lantern-record" ] || fail "no lantern-record in $build (build it first)"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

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

measure() {  # label, --x264 options (empty: the chosen ones)
  local options=()
  [ -z "$2" ] || options=(--x264 "$2")
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/lantern-record" --root "$build" --tour "${options[@]}" \
    --out "$work/tour.mp4" >/dev/null
  read -r wall user sys <"$work/time"
  film=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/tour.mp4")
  bytes=$(stat -c %s "$work/tour.mp4")
  ffmpeg -v error -i "$work/tour.mp4" -framerate 60 -i "$work/ref/%05d.png" -lavfi \
    "[0:v]scale=in_color_matrix=bt709:in_range=tv,format=rgb24[a];[1:v]scale=iw*2:ih*2:flags=neighbor,format=rgb24[b];[a][b]psnr=stats_file=$work/psnr:shortest=1" \
    -f null -
  seek=$(node scripts/measure-seek.mjs "$work/tour.mp4")
  worst=$(sed -n 's/^n:\([0-9]*\) .*psnr_avg:\([0-9.inf]*\).*/\2 \1/p' "$work/psnr" | sort -g | sed -n 1p)
  awk -v l="$1" -v f="$film" -v w="$wall" -v c="$user" -v s="$sys" -v b="$bytes" -v p="$worst" -v k="$seek" 'BEGIN {
    split(p, worst, " ")
    printf "%-34s %.1f MB, %.2f MB a minute; %.1f s of film in %.1f s (%.1f s of CPU): %.1fx real time; worst frame %s dB (film frame %d); %s\n",
           l, b / 1e6, b / 1e6 / (f / 60), f, w, c + s, f / w, worst[1], worst[2] - 1, k }'
}
echo "$(nproc) cores"
measure "chosen settings" ""
measure "preset=ultrafast" "preset=ultrafast"
for extra in ${X264:-}; do measure "$extra" "$extra"; done
