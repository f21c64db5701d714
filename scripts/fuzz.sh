#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a
# bounded time on its seed corpus. Exits non-zero when a target finds a crash, leak or sanitizer report.
#
#   scripts/fuzz.sh [BUILD_DIR]     the clang build goes to BUILD_DIR/fuzz (default build/fuzz)
#   FUZZ_SECONDS=600 scripts/fuzz.sh   longer runs; see docs/pak-format.md
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")/fuzz
seconds=${FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLANTERN_FUZZ=ON -DLANTERN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }

# Seeds from the data set's own PAKs, when the normal build has laid out DATA: the decoders get each stream with
# its decoded size in front, the image loader each picture with its row in the picture table.
data=$(realpath -m "${1:-$root/build}")/DATA
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/depack" "$seeds/image"
image_index() {  # NAME: its row in the picture table from 0, or nothing
  awk -v name="$1" '/^PICTURE\(/ { if (index($0, "PICTURE(" name ",") == 1) print row + 0; row++ }' \
    "$root/src/formats/pictures.def"
}
bytes() { local f=""; for b in "$@"; do f+=$(printf '\\x%02x' "$b"); done; printf "$f"; }
unpack=$(dirname "$data")/lantern-unpack
if [ -x "$unpack" ] && [ -d "$data" ]; then
  for pak in "$data"/GFX/*.PAK "$data"/INVITE.PAK; do
    [ -f "$pak" ] || continue
    size=$("$unpack" --check "$pak" | sed -n 's/.*decodes to \([0-9]*\) bytes.*/\1/p')
    [ -n "$size" ] || continue
    name=$(basename "$pak" .PAK)
    { bytes $((size & 255)) $(((size >> 8) & 255)) $((size >> 16)); cat "$pak"; } > "$seeds/depack/$name"
    index=$(image_index "$name")
    [ -z "$index" ] || { bytes "$index"; cat "$pak"; } > "$seeds/image/$name"
  done
fi
# The longest input a target takes: its longest seed, with room to grow.
max_len() {
  local longest
  longest=$(find "$@" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -n 1)
  echo $(( ${longest:-4096} + 4096 ))
}

targets=()
for src in "$root"/fuzz/*.cpp; do targets+=("fuzz-$(basename "$src" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  name=${target#fuzz-}
  # New inputs go to a work folder, so the committed seeds stay as they are.
  work=$build/corpus/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$work" "$artifacts"
  inputs=("$work" "$root/fuzz/corpus/$name")
  case $name in
    depack_*) inputs+=("$seeds/depack") ;;
    load_image_*) inputs+=("$seeds/image") ;;
  esac
  echo "== $target: ${seconds}s"
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -max_len="$(max_len "${inputs[@]}")" -artifact_prefix="$artifacts/" "${inputs[@]}" > "$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log"
    echo "== $target FAILED; reproducer in $artifacts/"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
