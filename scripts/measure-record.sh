#!/usr/bin/env bash
# Records the tour from the build folder's DATA and prints the recording speed as a multiple of real time, on
# one core and on all of them, and the film's size per minute. Needs ffprobe (Debian's ffmpeg).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # label, command prefix
  /usr/bin/time -f "%e %U %S" -o "$work/time" "${@:2}" "$build/lantern-record" --root "$build" --tour \
    --out "$work/tour.mp4" >/dev/null
  read -r wall user sys <"$work/time"
  film=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/tour.mp4")
  bytes=$(stat -c %s "$work/tour.mp4")
  awk -v l="$1" -v f="$film" -v w="$wall" -v c="$user" -v s="$sys" -v b="$bytes" 'BEGIN {
    printf "%-10s %.1f s of film in %.1f s (%.1f s of CPU): %.1fx real time; %.1f MB, %.1f MB a minute\n",
           l, f, w, c + s, f / w, b / 1e6, b / 1e6 / (f / 60) }'
}
measure "one core" taskset -c "${CORE:-0}"  # CORE=N picks another core when core 0 is busy
measure "all cores" env
