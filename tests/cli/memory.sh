#!/usr/bin/env bash
# The show started with too little memory, through the capture tool and as the desktop program (on SDL's dummy
# drivers): from the least address space its libraries load in up to the most it needs, every run ends with the
# show's own failure lines and exit 1, or runs through; never an abort.
BIN=$1
set -euo pipefail
if [ "${SANITIZED:-OFF}" = ON ]; then
  echo "SKIP: the sanitizers reserve terabytes of address space, so an address-space limit cannot work there"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$BIN"

# The loading screen and a few frames of the main page, then Esc.
capture=(./lantern-capture --frames 40 --out "$work/out")
desktop=(env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LANTERN_KEYS=Esc@40 ./lantern-show)

# run KB: the program within KB kilobytes of address space; sets status.
run() {
  rm -rf "$work/out"
  # the subshell's own note of an abort goes nowhere; the status is the test's to judge
  (
    ulimit -v "$1"
    status=0
    timeout 20 "${command[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
    echo $status >"$work/status"
  ) 2>/dev/null
  status=$(cat "$work/status")
}

scan() {
  program=$1
  local -n command=$1
  # The least limit the program's libraries load in (the loader exits 127 below it).
  low=1024 high=$((4 * 1024 * 1024))
  run $high
  [ $status -eq 0 ] || fail "the $program run does not run in 4 GiB ($status): $(head -c 200 "$work/stderr")"
  while [ $((high - low)) -gt 64 ]; do
    middle=$(((low + high) / 2))
    run $middle
    if [ $status -eq 127 ]; then low=$middle; else high=$middle; fi
  done

  # Just above it the C++ runtime itself cannot allocate (not even its exception): the show begins where its first
  # line comes.
  for ((limit = high; ; limit += 16)); do
    [ $limit -lt $((high + 64 * 1024)) ] || fail "the $program run never reached the show above $high KiB"
    run $limit
    [ $status -le 1 ] && [ -s "$work/stdout" ] && break
  done
  start=$limit

  ranFrom=
  failures='^ptc error: Could not (initialize|create surface|alloc memory|open file)\.$'
  surfaceFailed=no
  for ((; ; limit += 128)); do
    [ $limit -lt $((start + 256 * 1024)) ] || fail "the $program run still fails with 256 MiB more than it starts in"
    run $limit
    grep -q terminate "$work/stderr" && fail "at $limit KiB: $(head -c 200 "$work/stderr")"
    # the limits where it first runs through may still fail for a later allocation: go on 4 MiB beyond
    if [ $status -eq 0 ]; then
      ranFrom=${ranFrom:-$limit}
      [ $limit -lt $((ranFrom + 4 * 1024)) ] && continue
      break
    fi
    [ $status -eq 1 ] || fail "at $limit KiB the $program run exited $status: $(head -c 200 "$work/stderr")"
    if [ ! -s "$work/stdout" ]; then  # the tool's own failure, in one line of its own
      [ $program = capture ] && [ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q '^lantern-capture: ' "$work/stderr" && continue
      fail "at $limit KiB the $program run failed without its line: $(head -c 200 "$work/stderr")"
    fi
    grep -Evq "$failures" "$work/stdout" && fail "at $limit KiB: $(head -c 200 "$work/stdout")"
    [ "$(cat "$work/stdout")" = "ptc error: Could not create surface." ] && surfaceFailed=yes
  done
  grep -q "Music            : Qu4rk" "$work/stdout" || fail "the run with enough memory printed no credits"
  [ $surfaceFailed = yes ] || fail "no limit between $start and $limit KiB failed at a surface's creation"
  echo "$program: from $start KiB the show fails with its own lines; from $ranFrom KiB it runs"
}
scan capture
scan desktop
