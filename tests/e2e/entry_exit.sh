# The real program as a person starts and ends it: Esc, a SIGTERM, a window or connection lost, and a
# machine with no display.
BIN=$1
source "$(dirname "$0")/lib/xvfb.bash"

# --help and --version answer without a display; any other command line is ignored (below, with no display).
for option in --help --version; do
  (cd "$BIN" && env -u DISPLAY -u WAYLAND_DISPLAY ./lantern "$option" >"$work/out" 2>"$work/err") ||
    fail "lantern $option: exit code $?"
  [ -s "$work/out" ] && [ ! -s "$work/err" ] || fail "lantern $option printed: $(cat "$work/out" "$work/err")"
done
grep -q "^Usage: lantern" "$work/out" && fail "--version printed the usage"
status=0
(cd "$BIN" && ./lantern --help >/dev/full 2>"$work/err") || status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "--help into a full disk: exit $status, $(cat "$work/err")"

# No display at all, with or without a runtime folder where a Wayland compositor could be, and a Wayland display
# named without the runtime folder its socket would be in: one line on each of standard output and standard
# error, exit code 1.
for setting in XDG_RUNTIME_DIR= "XDG_RUNTIME_DIR=$work" WAYLAND_DISPLAY=wayland-0; do
  status=0
  (cd "$BIN" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$setting" ./lantern --fast \
    >"$work/out" 2>"$work/err") || status=$?
  [ "$(cat "$work/out")" = "ptc error: Could not initialize." ] || fail "no display: got '$(cat "$work/out")'"
  [ "$status" -eq 1 ] || fail "no display: exit code $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "no graphical display found.*set DISPLAY" "$work/err" ||
    fail "no display: standard error was: $(cat "$work/err")"
done

# SDL's dummy driver shows nothing, but a user who names it gets it: the run goes on until told to end.
(cd "$BIN" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./lantern \
  >"$work/out" 2>"$work/err") &
lantern_pid=$!
sleep 1.5
kill -0 "$lantern_pid" 2>/dev/null || fail "dummy driver asked for by name: ended with $(cat "$work/out")"
kill -TERM "$lantern_pid"
wait_lantern
expect_credits "dummy driver"

start_xvfb
export SDL_AUDIODRIVER=dummy

# Esc once the first frame is on the screen: it ends at the first frame of the main loop.
start_lantern
wait_for_window 0
press_esc_until_exit
expect_credits "Esc"

# Credits that standard output cannot take, a full disk or a reader gone (lantern | head): one line, exit 1.
for to in full pipe; do
  python3 - "$BIN" "$to" >"$work/out" 2>"$work/err" <<'PY' || fail "credits into a $to: $(cat "$work/out" "$work/err")"
import os, signal, subprocess, sys, time
if sys.argv[2] == "full":
    out = os.open("/dev/full", os.O_WRONLY)
else:
    reader, out = os.pipe()
    os.close(reader)
program = subprocess.Popen(["./lantern"], cwd=sys.argv[1], stdout=out, stderr=subprocess.PIPE)
os.close(out)
time.sleep(1.5)
program.send_signal(signal.SIGTERM)
err = program.stderr.read().decode()
code = program.wait(timeout=60)
sys.exit(0 if code == 1 and err == "lantern: standard output: cannot write the credits\n" else f"exit {code}: {err!r}")
PY
done

# SIGTERM, and SIGHUP as a closing terminal sends it: the end as on Esc.
for sig in TERM HUP; do
  start_lantern
  wait_for_window 1.0
  kill -"$sig" "$lantern_pid"
  wait_lantern
  expect_credits "SIG$sig"
done

# Started under nohup (SIGHUP ignored), the show outlives its terminal.
(trap '' HUP && cd "$BIN" && exec ./lantern >"$work/out" 2>"$work/err") &
lantern_pid=$!
wait_for_window 1.0
kill -HUP "$lantern_pid"
sleep 0.5
kill -0 "$lantern_pid" 2>/dev/null || fail "SIGHUP under nohup ended the show: $(cat "$work/out")"
kill -TERM "$lantern_pid"
wait_lantern
expect_credits "SIGTERM after an ignored SIGHUP"

# The window destroyed by another client, as a desktop's "force close" does, or the client dropped by the X
# server (its connection closed, as a "force quit" may): the end as on closing the window.
for how in windowclose windowkill; do
  start_lantern
  wait_for_window 1.0
  xdotool search --onlyvisible --name lANtERn "$how"
  wait_lantern
  expect_credits "xdotool $how"
done

# A SIGTERM or SIGHUP 1, 5 and 20 ms after the start, while the libraries are still loading: the run ends the
# normal way.
for sig in TERM HUP; do
  for ms in 1 5 20; do
    status=0
    python3 - "$BIN" "$ms" "$sig" >"$work/out" 2>"$work/err" <<'PY' || status=$?
import signal, subprocess, sys, time
program = subprocess.Popen(["./lantern"], cwd=sys.argv[1])
time.sleep(int(sys.argv[2]) / 1000)
program.send_signal(getattr(signal, "SIG" + sys.argv[3]))
code = program.wait(timeout=60)
sys.exit(code if code >= 0 else 128 - code)
PY
    expect_credits "SIG$sig after $ms ms"
  done
done
# The X server itself going away: every connection lost, the end as on Esc all the same.
start_lantern
wait_for_window 1.0
stop_xvfb
wait_lantern
expect_credits "the X server gone"
echo "entry and exit: ok"
