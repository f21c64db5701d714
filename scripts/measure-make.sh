#!/usr/bin/env bash
# How long lantern-make takes a maker who installed the packages: the build installed into a scratch prefix, then,
# a few times over, a fresh folder from --init made into DATA, the stills and the site without the film; a page
# edited and made again; and made again with nothing changed. Prints the median and the range of each beside its
# goal. A measurement, not a test.
#
#   scripts/measure-make.sh [BUILD_DIR] [RUNS]     (default build/, 5 runs)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/measure.bash"
bin=$(realpath "${1:-$root/build}")
runs=${2:-5}
need_lantern "$bin"
need_tools cmake
use_work

cmake --install "$bin" --prefix "$work/usr" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "could not install $bin"; }
make=$work/usr/bin/lantern-make
[ -x "$work/usr/bin/lantern-site" ] || echo "$me: no lantern-site installed: the figures are without the site" >&2

seconds() {  # COMMAND...: its wall time, in seconds; a failure ends the script
  local start end
  start=$(date +%s.%N)
  "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; fail "$* failed"; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

first=() edit=() same=()
for ((run = 1; run <= runs; run++)); do
  inv="$work/impreza $run"
  "$make" --init "$inv" > /dev/null
  first+=("$(seconds "$make" "$inv" --no-film)")
  sed -i "5s/.*/.:[ ZMIANA $run ]:./" "$inv/text/invite.txt"
  edit+=("$(seconds "$make" "$inv" --no-film)")
  grep -q "DATA .* made: INVITE.PAK$" "$work/out" || fail "the page edit remade more than the text: $(cat "$work/out")"
  same+=("$(seconds "$make" "$inv" --no-film)")
done

# median (lowest to highest) of the figures given
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f s (%.2f to %.2f)", m, v[1], v[NR] }'
}
echo "lantern-make from the installed programs, $runs runs, $(nproc) cores:"
printf '  %-46s %-26s goal under %s\n' "a fresh folder: DATA, stills, site (no film)" "$(summary "${first[@]}")" "10 s"
printf '  %-46s %-26s goal under %s\n' "a page edited" "$(summary "${edit[@]}")" "2 s"
printf '  %-46s %-26s goal under %s\n' "nothing changed" "$(summary "${same[@]}")" "0.5 s"
