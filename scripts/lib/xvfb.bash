# A private X server, for the end-to-end tests and the measurement scripts. Source it with `work` (a private
# folder) set and a `fail MESSAGE` that ends the script; it needs Xvfb and xdotool.

xvfb_pid=

# On a display number the server finds free itself; by default a 640x480 screen, which the window covers, so a
# screenshot is the picture pixel for pixel. A busy machine gets 30 s to start it, and 30 s more until it takes
# clients. Sets DISPLAY.
start_xvfb() {  # [WIDTHxHEIGHT]
  stop_xvfb
  : >"$work/display"
  exec 7>"$work/display"
  Xvfb -displayfd 7 -screen 0 "${1:-640x480}x24" -br -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 7>&-
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/display" ] || fail "Xvfb did not start within 30 s: $(tail -5 "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")"
  # It has said its number; wait until it also takes clients.
  for _ in $(seq 600); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "Xvfb on $DISPLAY took no client within 30 s: $(tail -5 "$work/xvfb.log")"
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}
