#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite: unit and end-to-end tests, then short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
if [ -z "${SKIP_WEB:-}" ]; then
  bash scripts/build-web.sh
  BUILD_DIR=$build node --test tests/web/
fi
if [ -z "${SKIP_FUZZ:-}" ] && [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
