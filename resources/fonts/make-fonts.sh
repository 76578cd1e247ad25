#!/usr/bin/env bash
# Makes the two faces compiled into the plug-in from Debian's font packages:
#   DejaVuSansCondensed.ttf  (fonts-dejavu-extra)  the compact face of all standard texts
#   LiberationSans.ttf       (fonts-liberation2)   the face of the centred buttons and preset panels
# Both are cut down (python3-fonttools) to the scripts the editor can show; hinting is
# dropped (JUCE draws unhinted outlines) and the legacy 'kern' table is kept, since JUCE 7
# takes its kerning from there. scripts/install-deps.sh installs the three packages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

missing=""
for need in /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf:fonts-dejavu-extra \
            /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf:fonts-liberation2; do
  [ -f "${need%%:*}" ] || missing="$missing ${need##*:}"
done
/usr/bin/python3 -c 'import fontTools.subset' 2>/dev/null || missing="$missing python3-fonttools"
if [ -n "$missing" ]; then
  echo "make-fonts.sh needs the Debian packages:$missing (apt-get install$missing)" >&2
  exit 1
fi

# ASCII, Latin-1, Latin Extended-A and -B ("³", "«", "»", "ƈ" U+0188, "Ɋ" U+024A), Greek,
# punctuation, currency, arrows, a few operators, geometric shapes and music signs.
unicodes="U+0020-007E,U+00A0-024F,U+0370-03FF,U+2010-2027,U+2030-203A,U+2044,U+20AC,U+2122,\
U+2190-2195,U+2212,U+2215,U+221A,U+221E,U+2248,U+2260,U+2264-2265,U+25A0-25CF,U+266D-266F"

subset() {
  /usr/bin/python3 -m fontTools.subset "$1" --output-file="$2" --unicodes="$unicodes" \
    --no-hinting --legacy-kern --drop-tables+=MATH,FFTM --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline
}

subset /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf "$here/DejaVuSansCondensed.ttf"
subset /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf "$here/LiberationSans.ttf"
cp /usr/share/doc/fonts-dejavu-extra/copyright "$here/DejaVuSansCondensed-LICENSE.txt"
cp /usr/share/doc/fonts-liberation2/copyright "$here/LiberationSans-LICENSE.txt"
