#!/usr/bin/env bash
# What the running invitation costs the machine. For each screen size, the real lantern runs under Xvfb in three
# states (a text page being read, the photo tour paged every second, the notice) and the script prints, from
# /proc, the CPU time of the whole process (all its threads, the renderer's included) per show frame and the
# presents per second. Beside it, on the same server and over the very same seconds (so a busy machine weighs on
# both alike), runs a bare SDL2 window built by the script (bare-window.c: its picture drawn once into its
# surface, then woken 60 times a second to read its events, under the show's window): "bare" is its CPU a frame,
# "vs bare" lantern's as a multiple of it, or for the paged photos as milliseconds more, and "goal" the most it
# should be. Both run twice: silent, as on a machine where no sound device opens (no SDL_AUDIODRIVER: SDL's own
# choice), and with music (SDL's dummy audio device, which takes the sound at its real pace), the bare window then
# playing the show's module through libopenmpt as the show does, from its start as the show plays it.
# A measurement, not a test: it prints figures and fails only when it cannot measure.
#
#   scripts/measure-cpu.sh [BUILD_DIR] [SECONDS]     (default build/, 5 rounds of 3 s a state)
#   SIZES="1920x1080" scripts/measure-cpu.sh          other screen sizes
#   ROUNDS=9 scripts/measure-cpu.sh                   more rounds
#   STARTS=5 scripts/measure-cpu.sh                   the text page measured over more starts (default 3)
#
# Frames and presents are counted from lantern's own trace (LANTERN_TRACE_FRAMES): a "frame N" line for every
# frame the show presents, a "shown N" line for every time the window is really drawn; the bare window writes a
# "frame N" line each time it wakes. CPU per frame is the CPU time over the frames made in that time. The traces go
# through a pipe to a cat that writes the file: a write to a file costs either program several times its frame.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
bin=$(realpath "${1:-$root/build}")
seconds=${2:-3}
rounds=${ROUNDS:-5}
starts=${STARTS:-3}
sizes=${SIZES:-640x480 1920x1080}
need_lantern "$bin"
need_tools Xvfb xdotool

lantern_pid= bare_pid= pager_pid=
use_work pager_pid lantern_pid bare_pid
cc -O2 -o "$work/bare" "$root/scripts/bare-window.c" $(pkg-config --cflags --libs sdl2 libopenmpt) ||
  fail "cannot build the bare SDL2 window (libsdl2-dev, libopenmpt-dev)"
module=$bin/DATA/MUSIC/LANTERN_.XM
[ -f "$module" ] || fail "no $module (build the data first)"

# CPU nanoseconds of every thread of the process, summed.
cpu_ns() {  # pid
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
count() {  # file what: frame or shown
  grep -ac "^$2 " "$1" || true
}

# One state, both programs over the same seconds, in rounds, each round a line of the state's file.
measure() {  # state
  local round c0 f0 p0 b0 g0 c1 f1 p1 b1 g1
  for round in $(seq "$rounds"); do
    c0=$(cpu_ns "$lantern_pid") f0=$(count "$work/err" frame) p0=$(count "$work/err" shown)
    b0=$(cpu_ns "$bare_pid") g0=$(count "$work/bare-err" frame)
    sleep "$seconds"
    c1=$(cpu_ns "$lantern_pid") f1=$(count "$work/err" frame) p1=$(count "$work/err" shown)
    b1=$(cpu_ns "$bare_pid") g1=$(count "$work/bare-err" frame)
    echo "$((c1 - c0)) $((f1 - f0)) $((p1 - p0)) $((b1 - b0)) $((g1 - g0))" >>"$work/rounds-$1"
  done
}

# A state's row: each figure is the median over its rounds (of every start); "vs bare" is the median of the
# rounds' own ratios (or differences), with their range after it, so a round that the busy machine spoiled for
# one program shows as spread rather than moving the figure.
report() {  # size state [goal]
  awk -v size="$1" -v state="$2" -v goal="${3:-}" -v s="$seconds" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    {
      ms[NR] = $1 / 1e6 / $2; fps[NR] = $2 / s; pps[NR] = $3 / s; core[NR] = $1 / 1e7 / s; base[NR] = $4 / 1e6 / $5
      vs[NR] = state ~ /photos/ ? ms[NR] - base[NR] : ms[NR] / base[NR]
      low = NR == 1 || vs[NR] < low ? vs[NR] : low
      high = NR == 1 || vs[NR] > high ? vs[NR] : high
    }
    END {
      n = NR
      m = median(vs, n)
      f = state ~ /photos/ ? "%+.2f ms (%+.2f to %+.2f)" : "%.2fx (%.2f-%.2f)"
      printf "%-10s %-12s %12.3f %9.1f %11.1f %9.1f %9.3f   %-26s %s\n", size, state, median(ms, n), median(fps, n),
        median(pps, n), median(core, n), median(base, n), sprintf(f, m, low, high), goal
    }' "$work/rounds-$2"
}

tap() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# The bare window first (the show's window then lies over it, and the keys go to the show), then the show,
# both playing the module from their start when asked. Back once the show's text page is up.
start_both() {  # [module]
  "$work/bare" ${1:+"$1"} 2> >(exec cat >"$work/bare-err") &
  bare_pid=$!
  sleep 0.5
  kill -0 "$bare_pid" 2>/dev/null || fail "the bare SDL2 window did not start: $(grep -v '^frame' "$work/bare-err")"
  (cd "$bin" && LANTERN_TRACE_FRAMES=1 exec ./lantern >"$work/out" 2> >(exec cat >"$work/err")) &
  lantern_pid=$!
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "lANtERn" >/dev/null 2>&1 && break
    kill -0 "$lantern_pid" 2>/dev/null || fail "lantern ended: $(cat "$work/out") $(grep -av '^frame \|^shown ' "$work/err")"
    sleep 0.05
  done
  sleep 4  # loading, the pause, the panel and the text window fading in
}

end_both() {
  xdotool keydown Escape
  for _ in $(seq 100); do kill -0 "$lantern_pid" 2>/dev/null || break; sleep 0.05; done
  xdotool keyup Escape 2>/dev/null || true
  kill "$lantern_pid" "$bare_pid" 2>/dev/null || true
  wait "$lantern_pid" "$bare_pid" 2>/dev/null || true
  lantern_pid= bare_pid=
}

# The text page, silent and with music, over several starts of both programs (each start puts them on other
# processors, their wakes at another phase); the notice and the paged photos in the first.
run_size() {  # WxH
  local start
  start_xvfb "$1"
  rm -f "$work"/rounds-*
  for start in $(seq "$starts"); do
    start_both
    measure text
    if [ "$start" = 1 ]; then
      tap F2
      sleep 1
      measure notice
      tap F3
      sleep 1
      (while :; do tap Right; sleep 0.9; tap Left; sleep 0.9; done) &
      pager_pid=$!
      measure photos
      kill "$pager_pid"
      wait "$pager_pid" 2>/dev/null || true
      pager_pid=
    fi
    end_both

    SDL_AUDIODRIVER=dummy start_both "$module"
    measure "text, music"
    end_both
  done
  report "$1" text "1.00x"
  report "$1" notice
  report "$1" photos
  report "$1" "text, music" "1.00x"
  stop_xvfb
}

echo "median of $rounds rounds of $seconds s a state (the text page: of each of $starts starts), the rounds' range in brackets"
printf "%-10s %-12s %12s %9s %11s %9s %9s   %-26s %s\n" size state "CPU ms/frame" frames/s presents/s "% of core" \
  bare "vs bare" goal
for size in $sizes; do run_size "$size"; done
