#!/usr/bin/env bash
# Draws TitleLettering.png, QuillmoorLogo.png and the link icon outline
# (widgets/LinkIconPathData.h) with tools/ImageMakerMain.cpp, in the compiled-in
# DejaVu Sans Condensed (resources/fonts, licence beside it). The results are
# committed; builds never run this.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" -j3 --target brenvale-images
cd "$root"
build/tools/brenvale-images resources/images widgets/LinkIconPathData.h
