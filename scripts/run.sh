#!/usr/bin/env bash
# Sets everything up, builds, and starts the invitation in the build folder, where the build laid out DATA.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd "${BUILD_DIR:-build}"
exec ./lantern
