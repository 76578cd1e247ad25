#!/usr/bin/env bash
# Builds every test (unit, editor, end-to-end with the plug-in bundle; the real-time tests count
# allocations, which a sanitizer's allocator does not let them) with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-asan and runs the whole ctest suite. Leaks, memory errors
# and undefined behaviour fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-asan}"
JOBS="${JOBS:-$(nproc)}"
# -O1 keeps the instrumented build quick, and -g1 (line tables only, all a report needs) a third
# quicker again; float-cast-overflow is not part of "undefined" in GCC.
# JUCE opens the X libraries itself and closes them before the process ends, which leaves what
# they hold for the whole process looking leaked; linked into every program they stay loaded.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-as-needed -lX11 -lXext -lXcursor -lXinerama -lXrandr -Wl,--as-needed" \
  -DBRENVALE_SANITIZE="address,undefined,float-cast-overflow" -DBRENVALE_BUILD_BENCH=OFF -DBRENVALE_BUILD_TOOLS=OFF \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
cmake --build "$BUILD_DIR" -j"$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# Editor tests start a virtual display of their own (tests/own-display.sh).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
