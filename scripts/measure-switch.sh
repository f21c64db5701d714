#!/usr/bin/env bash
# How long the show waits when the window switches between full screen and an ordinary window. The real lantern
# runs under Xvfb at 1920x1080 (with openbox as the window manager when it is installed, and without one), is
# switched with Alt+Enter six times, and the script prints the longest gap between two presented frames around
# the switches, beside the usual gap (16.7 ms). A measurement, not a test: it prints figures and fails only when
# it cannot measure.
#
#   scripts/measure-switch.sh [BUILD_DIR]     (default build/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
bin=$(realpath "${1:-$root/build}")
need_lantern "$bin"
need_tools Xvfb xdotool python3

wm_pid=
use_work wm_pid

start_xvfb 1920x1080
export SDL_AUDIODRIVER=dummy

measure() {  # label
  (cd "$bin" && python3 - "$1" <<'PY'
import os, subprocess, sys, threading, time
env = dict(os.environ, LANTERN_TRACE_FRAMES="1")
show = subprocess.Popen(["./lantern"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
stamps = []
def read():
    for line in show.stderr:
        if line.startswith(b"frame "):
            stamps.append(time.perf_counter())
reader = threading.Thread(target=read)
reader.start()
time.sleep(2.5)
switches = []
for _ in range(6):
    switches.append(time.perf_counter())
    subprocess.run(["xdotool", "key", "alt+Return"], check=True)
    time.sleep(0.7)
show.terminate()
reader.join()
show.wait()
gaps = [(a, (b - a) * 1000) for a, b in zip(stamps, stamps[1:]) if a > switches[0] - 0.5]
if not gaps:
    sys.exit("measure-switch: no frames were shown")
usual = sorted(g for _, g in gaps)[len(gaps) // 2]
worst = [max([g for a, g in gaps if s <= a <= s + 0.4] or [0]) for s in switches]
print(f"{sys.argv[1]}: usual gap {usual:.1f} ms; longest gap after each switch: "
      + ", ".join(f"{w:.0f}" for w in worst) + " ms")
PY
  )
}

measure "no window manager"
if command -v openbox >/dev/null; then
  openbox >"$work/wm.log" 2>&1 &
  wm_pid=$!
  sleep 1
  measure "openbox"
fi
