#!/usr/bin/env bash
# Runs the same key scripts through two builds' lantern-capture and lists every script whose frames.tsv differ:
# the tour, the scripts the tests hold, and N random ones (seeded, so a second run repeats them). For showing that
# a change to the show changes only the frames it means to.
#   scripts/compare-frames.sh BEFORE_BUILD AFTER_BUILD [N] [SEED]
set -euo pipefail

usage() { echo "Usage: compare-frames.sh BEFORE_BUILD AFTER_BUILD [N] [SEED]" >&2; exit 2; }
[ "${1:-}" = --help ] && { echo "Usage: compare-frames.sh BEFORE_BUILD AFTER_BUILD [N] [SEED]"; exit 0; }
[ $# -ge 2 ] && [ $# -le 4 ] || usage
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) count=${3:-300} seed=${4:-1}
for b in "$before" "$after"; do
  [ -x "$b/lantern-capture" ] && [ -d "$b/DATA" ] || { echo "compare-frames: $b has no lantern-capture and DATA" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Keys in quick succession are what the windows' hand-overs are sensitive to, so most keys come close together.
random_script() {  # SEED
  awk -v seed="$1" 'BEGIN {
    srand(seed); n = 3 + int(rand() * 12); f = 33 + int(rand() * 40); split("F1 F2 F3 Left Right", k, " ")
    for (i = 0; i < n; i++) {
      f += rand() < 0.7 ? int(rand() * 20) : int(rand() * 80)
      key = k[1 + int(rand() * 5)]
      hold = rand() < 0.2 ? "-" (f + int(rand() * 30)) : ""
      printf "%s%s@%d%s", (i ? "," : ""), key, f, hold
    }
  }'
}

scripts=(
  "F2@100,F3@160,Right@220,Esc@300"
  "F3@40,Right@120,Right@140,Right@160,Right@180,Right@200"
  "F3@60,Right@120,Right@140,Right@160,Right@180"
  "Right@80,Right@100,Right@120,Right@140,Right@160,Right@180"
)
for ((i = 0; i < count; i++)); do scripts+=("$(random_script $((seed * 100000 + i)))"); done

differ=0
run_both() {  # NAME CAPTURE-ARGS...
  local name=$1; shift
  for side in before after; do
    local build=$before; [ $side = after ] && build=$after
    (cd "$build" && ./lantern-capture "$@" --out "$work/$side" >/dev/null)
  done
  if ! cmp -s "$work/before/frames.tsv" "$work/after/frames.tsv"; then
    echo "differs: $name"
    differ=$((differ + 1))
  fi
}
run_both "--tour" --tour
for s in "${scripts[@]}"; do run_both "$s" --keys "$s"; done
echo "$((${#scripts[@]} + 1)) scripts, $differ with other frames"
