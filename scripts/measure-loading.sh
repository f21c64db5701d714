#!/usr/bin/env bash
# How soon a visitor sees something on a slow network. In headless Chromium with DevTools' network emulation
# (a 3G phone, a 4G phone, no limit), each a fresh load with nothing cached, the script prints the time from the
# request to the first picture of the page (the start screen with its loading bar), to its start picture (the
# page's own copy, its largest paint) and to the start prompt (the show, its data and the music player all in),
# and the bytes of the whole load.
# A measurement, not a test: it prints figures and fails only when it cannot measure.
#
#   scripts/measure-loading.sh [SITE]     (default build-web/site)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
site=$(realpath "${1:-$root/build-web/site}")
need_site "$site"
exec node "$root/scripts/measure-loading.mjs" "$site"
