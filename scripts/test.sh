#!/usr/bin/env bash
# Builds and runs every test: unit tests and end-to-end tests through the VST3 bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
# Editor tests need a display; a virtual one is used when none is there.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
else
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
fi
