#!/usr/bin/env bash
# Builds only the unit tests with ThreadSanitizer in ./build-tsan and runs the concurrency
# tests (test suites named "...Concurrency"). Any reported race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-tsan}"
# -O1 and -g1 as in the AddressSanitizer build: a quicker build, and every access still instrumented.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DBRENVALE_SANITIZE=thread \
  -DBRENVALE_BUILD_BENCH=OFF -DBRENVALE_BUILD_TOOLS=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
cmake --build "$BUILD_DIR" --target brenvale_unit_tests -j"${JOBS:-$(nproc)}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$BUILD_DIR/tests/brenvale_unit_tests" --gtest_filter="${GTEST_FILTER:-*Concurrency*}"
