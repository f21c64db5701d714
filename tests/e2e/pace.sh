# The desktop show keeps 60 frames a second: over 5 s of the main loop (the main page, then the photo tour fading
# in and its arrows blinking) the frames of its own trace keep within 6 frames of a 60 Hz clock, and the usual gap
# between two frames is one period. Each frame is stamped as it is read from the trace; a busy machine reads some of
# them late, so the clock is set against the earliest-read frames near either end, where the show's own schedule
# shows through.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"
start_xvfb
export SDL_AUDIODRIVER=dummy LANTERN_TRACE_FRAMES=1

cd "$BIN"
python3 - "$work/pace" <<'PY' || fail "the frame pace: $(tail -1 "$work/pace")"
import os, select, signal, subprocess, sys, time

First, Count = 60, 300  # from well into the main loop, 5 s of frames
Edge = 30               # frames at either end among which one is read at once
Period = 1000 / 60
Lost = 6                # frames lost or gained: a busy machine may stall the show now and then
out = open(sys.argv[1], "w")

def fail(why):
    print(why, file=out, flush=True)
    sys.exit(1)

show = subprocess.Popen(["./lantern"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
stamps, rest, pressed = {}, b"", False
deadline = time.monotonic() + 60
while First + Count not in stamps:
    if time.monotonic() > deadline:
        show.kill()
        fail(f"no frame {First + Count} within 60 s (the last: {max(stamps, default=0)})")
    if not select.select([show.stderr], [], [], 1)[0]:
        continue
    chunk = os.read(show.stderr.fileno(), 65536)
    if not chunk:
        fail(f"lantern ended at frame {max(stamps, default=0)} with exit code {show.wait()}: {rest.decode(errors='replace')}")
    now = time.monotonic() * 1000
    *lines, rest = (rest + chunk).split(b"\n")
    for line in lines:
        if line.startswith(b"frame "):
            stamps[int(line.split()[1])] = now
    if First in stamps and not pressed:
        subprocess.run(["xdotool", "key", "F3"], check=True)  # the tour: fades and blinking arrows to draw
        pressed = True
show.send_signal(signal.SIGTERM)  # ends the show as Esc does
try:
    show.communicate(timeout=30)
except subprocess.TimeoutExpired:
    show.kill()
    fail("lantern did not end within 30 s of SIGTERM")
if show.returncode != 0:
    fail(f"lantern ended with exit code {show.returncode}")

times = [stamps[n] for n in range(First, First + Count + 1)]
# The mean gap from end to end, then the drift of the earliest-read frames at either end from that pace.
mean = (times[-1] - times[0]) / Count
late = lambda frames: min(times[i] - i * mean for i in frames)
mean += (late(range(Count + 1 - Edge, Count + 1)) - late(range(Edge))) / Count
drift = (mean - Period) * Count / Period
gaps = sorted(b - a for a, b in zip(times, times[1:]))
usual = gaps[len(gaps) // 2]
figures = (f"{Count} frames at a mean {mean:.3f} ms ({drift:+.2f} frames against 60 Hz); gaps: usual "
           f"{usual:.2f} ms, {gaps[0]:.2f} to {gaps[-1]:.2f} ms")
print(figures)
if abs(drift) > Lost:
    fail(f"{figures}: the show keeps no 60 frames a second")
if abs(usual - Period) > Period / 5:
    fail(f"{figures}: the usual gap is not one frame")
PY
