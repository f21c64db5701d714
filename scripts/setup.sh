#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and builds in build/.
# `setup.sh` takes what building and running need; `setup.sh --test` adds what the test suite needs.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the invitation and the tools.
run_packages=(build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libpng-dev zlib1g-dev libx11-dev
              libxxhash-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libebur128-dev)
# The test suite only: unit tests, benchmarks, fuzzing, end-to-end runs under Xvfb, the Debian package,
# the web site and its browser tests.
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool imagemagick python3
               file time ffmpeg emscripten nodejs npm chromium x11-utils help2man lintian
               weston desktop-file-utils)

packages=("${run_packages[@]}")
build_flags=(-DLANTERN_TESTS=OFF -DLANTERN_BENCH=OFF)
if [ "${1:-}" = --test ]; then
  packages+=("${test_packages[@]}")
  build_flags=(-DLANTERN_TESTS=ON -DLANTERN_BENCH=ON -DLANTERN_WERROR=ON)
fi

missing=()
for p in "${packages[@]}"; do
  # A Node.js from elsewhere brings its own npm, which Debian's npm package cannot be installed beside.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${BUILD_DIR:-build}
jobs=$(nproc)
# CMAKE_ARGS comes last so that it can override the flags above.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${build_flags[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$jobs"
