#!/usr/bin/env bash
# Configures ./build and builds everything (plug-in, tools, tests, benchmarks), or only the
# targets named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
