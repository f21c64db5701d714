#!/usr/bin/env bash
# Where the time from exec to the first picture goes, what the program then holds, and how long Esc takes to end
# it. The real lantern starts under Xvfb a few times, taking turns with a minimal SDL2 program built by the script
# (bare-window.c: a window the display's size, a picture drawn into its surface, Esc ends it); a small preloaded
# library notes when SDL's calls return (the window made, the renderer made, the window shown, the first picture
# presented, the first Esc read), in milliseconds after the exec. Two seconds in, the resident memory and the
# threads are read, and Esc is pressed: from the program reading it to the process gone is the exit time. Both
# run as on a machine where no sound device opens (SDL's own choice of audio driver).
# The script prints the median of each and its range over the runs, and lantern's figures as multiples of the minimal program's beside the
# goal for each. A measurement, not a test.
#
#   scripts/measure-startup.sh [BUILD_DIR] [RUNS]     (default build/, 7 runs)
#   SIZE=640x480 scripts/measure-startup.sh            another screen size (default 1920x1080)
#   WM=openbox scripts/measure-startup.sh              with a window manager running
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
bin=$(realpath "${1:-$root/build}")
runs=${2:-7}
size=${SIZE:-1920x1080}
need_lantern "$bin"
need_tools Xvfb xdotool

wm_pid=
use_work wm_pid

cat >"$work/marks.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void mark(const char* what) {
    static long long start = -1;
    if (start < 0) start = atoll(getenv("MARK_T0"));
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    fprintf(stderr, "mark %s %.1f\n", what, (t.tv_sec * 1000000000LL + t.tv_nsec - start) / 1e6);
}

#define WRAP(ret, name, params, args, label)                        \
    ret name params {                                              \
        static ret (*real) params;                                 \
        if (!real) real = (ret(*) params)dlsym(RTLD_NEXT, #name);  \
        ret r = real args;                                         \
        label;                                                     \
        return r;                                                  \
    }

WRAP(int, SDL_InitSubSystem, (unsigned flags), (flags), if (flags & 0x20) mark("video-started"))
WRAP(void*, SDL_CreateWindow, (const char* t, int x, int y, int w, int h, unsigned f), (t, x, y, w, h, f),
     mark("window-made"))
WRAP(void*, SDL_CreateRenderer, (void* w, int i, unsigned f), (w, i, f), mark("renderer-made"))

void SDL_ShowWindow(void* w) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_ShowWindow");
    real(w);
    mark("window-shown");
}

/* Through a renderer the first present is the black window and the second the first picture; drawn straight
   into the window's surface, the first update is the first picture. */
static void pictureShown(void) {
    static int done;
    if (!done++) mark("first-picture");
}

int SDL_UpdateWindowSurface(void* w) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int r = real(w);
    pictureShown();
    return r;
}

int SDL_UpdateWindowSurfaceRects(void* w, const void* rects, int n) {
    static int (*real)(void*, const void*, int);
    if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int r = real(w, rects, n);
    pictureShown();
    return r;
}

/* The first Esc pressed that the program reads: from here to its end is its exit time. */
int SDL_PollEvent(void* event) {
    static int (*real)(void*);
    static int seen;
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    int r = real(event);
    const unsigned* type = event;
    const int* scancode = (const int*)((const char*)event + 16);
    if (r && !seen && *type == 0x300 && *scancode == 41) {
        seen = 1;
        mark("esc-read");
    }
    return r;
}

void SDL_RenderPresent(void* r) {
    static void (*real)(void*);
    static int presents;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(r);
    if (++presents == 2) pictureShown();
}
EOF
cc -O2 -shared -fPIC -o "$work/marks.so" "$work/marks.c" -ldl
cc -O2 -o "$work/minimal" "$root/scripts/bare-window.c" $(pkg-config --cflags --libs sdl2 libopenmpt) ||
  fail "cannot build the minimal SDL2 program (libsdl2-dev, libopenmpt-dev)"

start_xvfb "$size"
if [ -n "${WM:-}" ]; then
  "$WM" >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi

rss_mb() {  # pid
  awk '/^VmRSS:/ { printf "%.1f\n", $2 / 1024 }' /proc/"$1"/status 2>/dev/null
}

threads() {  # pid
  ls /proc/"$1"/task 2>/dev/null | wc -l
}

# Esc pressed, and the moment the process is gone (a zombie, its parent not yet told) as a mark after the exec:
# the exit time is from the Esc the program read (its own mark) to then. Looked at every millisecond.
exit_mark() {  # pid t0
  local state
  xdotool keydown Escape
  while read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" && [ "$state" != Z ]; do sleep 0.001; done
  awk -v ns="$(($(date +%s%N) - $2))" 'BEGIN { printf "%.1f\n", ns / 1e6 }'
  xdotool keyup Escape
}

start() {  # name run: starts lantern or the minimal program with the marks, waits for its first picture
  local out=$work/$1-$2 t0
  : >"$out"  # the program's marks and the script's are appended to it alike
  t0=$(date +%s%N)
  if [ "$1" = lantern ]; then
    (cd "$bin" && MARK_T0=$t0 LD_PRELOAD="$work/marks.so" exec ./lantern >/dev/null 2>>"$out") &
  else
    (MARK_T0=$t0 LD_PRELOAD="$work/marks.so" exec "$work/minimal" >/dev/null 2>>"$out") &
  fi
  local pid=$!
  for _ in $(seq 200); do grep -qs first-picture "$out" && break; sleep 0.05; done
  sleep 2
  echo "mark rss $(rss_mb "$pid")" >>"$out"
  echo "mark threads $(threads "$pid")" >>"$out"
  local gone
  gone=$(exit_mark "$pid" "$t0")
  awk -v gone="$gone" '$1 == "mark" && $2 == "esc-read" { printf "mark exit %.1f\n", gone - $3 }' "$out" >"$work/exit-mark"
  cat "$work/exit-mark" >>"$out"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for run in $(seq "$runs"); do
  start lantern "$run"
  start minimal "$run"
done

# The median of one figure over the runs, and its least and greatest: "MEDIAN MIN MAX".
spread() {  # name what
  { grep -h "^mark $2 " "$work/$1"-* || true; } | awk '{ print $3 }' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[1], v[NR] }'
}

echo "exec to ... at $size (median of $runs runs taking turns, ms; the runs' range in brackets)"
printf "  %-18s %9s %9s %9s %7s   %-15s %s\n" "" lantern minimal ratio goal "lantern range" "minimal range"
row() {  # label what [goal]
  local a b
  a=$(spread lantern "$2") b=$(spread minimal "$2")
  awk -v l="$1" -v a="$a" -v b="$b" -v g="${3:-}" 'BEGIN {
      na = split(a, x, " "); nb = split(b, y, " ")
      printf "  %-18s %9s %9s %9s %7s   %-15s %s\n", l, x[1], y[1], (na && nb && y[1] > 0) ? sprintf("%.2fx", x[1] / y[1]) : "",
        g, na ? "(" x[2] "-" x[3] ")" : "", nb ? "(" y[2] "-" y[3] ")" : ""
    }'
}
for what in video-started window-made renderer-made window-shown; do row "$what" "$what"; done
row first-picture first-picture 1.20x
row "Esc to exit" exit 1.20x
row "RSS MB at 2 s" rss 1.50x
row "threads at 2 s" threads
