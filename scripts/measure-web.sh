#!/usr/bin/env bash
# What the browser show costs beside a bare canvas page. In one headless Chromium, the site and a reference page
# of the script's own (a 640x480 canvas given one putImageData 60 times a second, nothing else) run side by side,
# on a text page and while paging photos, at normal speed and with DevTools' CPU throttling, measured over the
# same seconds in several rounds, so that a busy machine weighs on both alike. For each page it prints the median
# and the range over the rounds of the main thread's and the whole renderer's CPU time a second, the main
# thread's busy time a second (its tasks), show frames a second, the longest time between two frames, the
# messages a second that reach the page's main thread (the music worklet's) and the work a frame (the show's
# code and its handoff to the canvas, beside the reference's putImageData); then the show's ratios to the
# reference, round by round. Throttling spends CPU time of its own on the throttled thread, so there the busy
# time is the figure to read. Then the time from the start key to the first frame over fresh page loads. Last,
# Lighthouse's scores (performance, accessibility, best practices, SEO) and its largest contentful paint with its
# mobile and its desktop preset, the site served as the README says a static host serves it; Lighthouse is
# installed on the first run in scripts/lighthouse (npm ci, pinned by its package-lock.json), not by the build.
# A measurement, not a test: it prints figures and fails only when it cannot measure.
#
#   scripts/measure-web.sh [SITE] [SECONDS]     (default build-web/site, rounds of 4 s)
#   RATES=1,4,6 ROUNDS=5 RUNS=7 scripts/measure-web.sh
#                                                throttling rates, rounds a state, page loads for the start time
#   LIGHTHOUSE=0 scripts/measure-web.sh          without Lighthouse
set -euo pipefail
case ${1:-} in -h|--help) sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0 ;; esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
site=$(realpath "${1:-$root/build-web/site}")
need_site "$site"
node "$root/scripts/measure-web.mjs" "$site" "${2:-4}" "${RATES:-1,4,6}" "${RUNS:-7}" "${ROUNDS:-5}"
[ "${LIGHTHOUSE:-1}" != 0 ] || exit 0
lighthouse=$root/scripts/lighthouse
if [ ! -x "$lighthouse/node_modules/.bin/lighthouse" ]; then
  (cd "$lighthouse" && npm ci --no-audit --no-fund --loglevel=error) >&2 || fail "could not install Lighthouse (npm ci)"
fi
node "$root/scripts/measure-web-lighthouse.mjs" "$site"
