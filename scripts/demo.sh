#!/usr/bin/env bash
# Builds the plug-in and the render tool (not the tests and benchmarks), installs the bundle
# into ~/.vst3 and renders a short sung phrase through the installed bundle's VST3 interface
# to brenvale-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh Brenvale_VST3 Brenvale_Resources brenvale-render
BUILD_DIR="${BUILD_DIR:-build}"
mkdir -p "$HOME/.vst3"
cmake --install "$BUILD_DIR" --prefix "$HOME/.vst3"
"$BUILD_DIR/tools/brenvale-render" --plugin "$HOME/.vst3/Brenvale.vst3" --out "${OUT:-brenvale-demo.wav}"
