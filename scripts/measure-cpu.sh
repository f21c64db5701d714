#!/usr/bin/env bash
# What the running invitation costs the machine. For each screen size, the real lantern runs under Xvfb in three
# states (a text page being read, the photo tour paged every second, the notice) and the script prints, from
# /proc, the CPU time of the whole process (all its threads, the renderer's included) per show frame and the
# presents per second. Beside it, in the same run and on the same server, a bare SDL2 window built by the script
# (bare-window.c: its picture drawn once into its surface, then woken 60 times a second to read its events): the
# column "vs bare" is lantern's CPU a frame as a multiple of the bare window's, or for the paged photos as
# milliseconds more, and "goal" the most it should be. Both run twice: silent, as on a machine where no sound
# device opens (no SDL_AUDIODRIVER: SDL's own choice), and with music (SDL's dummy audio device, which takes the
# sound at its real pace), the bare window then playing the show's module through libopenmpt as the show does.
# A measurement, not a test: it prints figures and fails only when it cannot measure.
#
#   scripts/measure-cpu.sh [BUILD_DIR] [SECONDS]     (default build/, 6 s a state)
#   SIZES="1920x1080" scripts/measure-cpu.sh          other screen sizes
#
# Frames and presents are counted from lantern's own trace (LANTERN_TRACE_FRAMES): a "frame N" line for every
# frame the show presents, a "shown N" line for every time the window is really drawn. CPU per frame is the CPU
# time over the frames the show made in that time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
bin=$(realpath "${1:-$root/build}")
seconds=${2:-6}
sizes=${SIZES:-640x480 1920x1080}
need_lantern "$bin"
need_tools Xvfb xdotool

lantern_pid= pager_pid=
use_work pager_pid lantern_pid
cc -O2 -o "$work/bare" "$root/scripts/bare-window.c" $(pkg-config --cflags --libs sdl2 libopenmpt) ||
  fail "cannot build the bare SDL2 window (libsdl2-dev, libopenmpt-dev)"
module=$bin/DATA/MUSIC/LANTERN_.XM
[ -f "$module" ] || fail "no $module (build the data first)"

# CPU nanoseconds of every thread of the process, summed.
cpu_ns() {
  cat /proc/"$lantern_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
count() {  # what: frame or shown
  grep -ac "^$1 " "$work/err" || true
}

measure() {  # size state [baseline goal]: prints a row; without a baseline, the CPU ms a frame on stderr
  local cpu0 f0 p0 cpu1 f1 p1
  cpu0=$(cpu_ns) f0=$(count frame) p0=$(count shown)
  sleep "$seconds"
  cpu1=$(cpu_ns) f1=$(count frame) p1=$(count shown)
  awk -v size="$1" -v state="$2" -v s="$seconds" -v c="$((cpu1 - cpu0))" -v f="$((f1 - f0))" -v p="$((p1 - p0))" \
    -v base="${3:-}" -v goal="${4:-}" 'BEGIN {
      ms = c / 1e6 / f
      versus = base == "" ? "" : state ~ /photos/ ? sprintf("%+.2f ms", ms - base) : sprintf("%.2fx", ms / base)
      printf "%-10s %-14s %12.3f %9.1f %11.1f %9.1f   %-9s %s\n", size, state, ms, f / s, p / s, c / 1e7 / s, versus, goal
      if (base == "") printf "%.6f\n", ms > "/dev/stderr"
    }'
}

tap() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# The bare window, silent or playing the module: its row, and its CPU ms a frame in the variable named. With the
# module it is measured as far into the song as the show is (its music starts as it loads), as the song's parts
# weigh differently.
measure_bare() {  # size name variable [module]
  "$work/bare" ${4:+"$4"} 2>"$work/err" &
  lantern_pid=$!
  if [ -n "${4:-}" ]; then sleep 4.5; else sleep 1; fi
  kill -0 "$lantern_pid" 2>/dev/null || fail "the bare SDL2 window did not start: $(grep -v '^frame' "$work/err")"
  printf -v "$3" %s "$(measure "$1" "$2" 2>&1 >>"$work/bare-rows" | tail -1)"
  kill "$lantern_pid"
  wait "$lantern_pid" 2>/dev/null || true
}

start_show() {
  (cd "$bin" && LANTERN_TRACE_FRAMES=1 exec ./lantern >"$work/out" 2>"$work/err") &
  lantern_pid=$!
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "lANtERn" >/dev/null 2>&1 && break
    kill -0 "$lantern_pid" 2>/dev/null || fail "lantern ended: $(cat "$work/out") $(grep -av '^frame \|^shown ' "$work/err")"
    sleep 0.05
  done
  sleep 4  # loading, the pause, the panel and the text window fading in
}

end_show() {
  xdotool keydown Escape
  for _ in $(seq 100); do kill -0 "$lantern_pid" 2>/dev/null || break; sleep 0.05; done
  xdotool keyup Escape 2>/dev/null || true
  kill "$lantern_pid" 2>/dev/null || true
  wait "$lantern_pid" 2>/dev/null || true
  lantern_pid=
}

run_size() {  # WxH
  start_xvfb "$1"
  : >"$work/bare-rows"
  local bare_ms music_ms
  measure_bare "$1" bare bare_ms
  SDL_AUDIODRIVER=dummy measure_bare "$1" "bare, music" music_ms "$module"

  start_show
  measure "$1" text "$bare_ms" "1.00x"
  tap F2
  sleep 1
  measure "$1" notice "$bare_ms"
  tap F3
  sleep 1
  (while :; do tap Right; sleep 0.9; tap Left; sleep 0.9; done) &
  pager_pid=$!
  measure "$1" photos "$bare_ms"
  kill "$pager_pid"
  wait "$pager_pid" 2>/dev/null || true
  pager_pid=
  end_show

  SDL_AUDIODRIVER=dummy start_show
  measure "$1" "text, music" "$music_ms" "1.00x"
  end_show
  cat "$work/bare-rows"
  stop_xvfb
}

printf "%-10s %-14s %12s %9s %11s %9s   %-9s %s\n" size state "CPU ms/frame" frames/s presents/s "% of core" \
  "vs bare" goal
for size in $sizes; do run_size "$size"; done
