#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo render and the scripts in
# resources/ need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Build, tests and demo.
$SUDO apt-get install -y -qq --no-install-recommends \
  g++ make cmake pkg-config juce-modules-source \
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxtst-dev \
  libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev libgl-dev \
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev \
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core ccache locales patch
# resources/fonts/make-fonts.sh: the faces it cuts down and fontTools (with the light choices
# of its alternative dependencies, so that apt does not pull in SciPy).
$SUDO apt-get install -y -qq --no-install-recommends \
  fonts-dejavu-extra fonts-liberation2 python3-fonttools python3-munkres python3-defcon python3-unicodedata2
