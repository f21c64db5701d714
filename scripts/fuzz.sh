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
  echo "== $target: ${seconds}s"
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$name" > "$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log"
    echo "== $target FAILED; reproducer in $artifacts/"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
