#!/usr/bin/env bash
# Builds and runs every test: unit tests and end-to-end tests through the VST3 bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
# Editor tests start a virtual display of their own (tests/own-display.sh).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
