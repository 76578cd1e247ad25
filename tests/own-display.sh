#!/usr/bin/env bash
# Runs a test program on a virtual display of its own. Editor tests move the pointer and take
# the keyboard focus; on a display shared with tests running at the same time, another
# process's window would steal either in the middle of a test.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi
scratch="$(mktemp -d)"
# Xvfb picks a free display itself and writes its number once it accepts connections. No test
# draws with OpenGL, and GLX's start-up was half of what a start costs, hundreds of times a run.
# -noreset: by default the server resets when its last client leaves, and refuses connections
# meanwhile. A test program's first client is its display check, which leaves at once; JUCE's
# connection right after it was refused about once in three tries on a loaded machine.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -extension GLX -noreset 3>"$scratch/display" 2>"$scratch/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
# It has 10 s for that. Past them the test is not run: on no display it would fail for reasons
# that hide this one.
deadline=$(( ${EPOCHREALTIME/./} + 10000000 ))
until grep -q '^[0-9]' "$scratch/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "own-display.sh: Xvfb ended before it had a display for $1:" >&2
    cat "$scratch/log" >&2
    exit 1
  fi
  if [ "${EPOCHREALTIME/./}" -ge "$deadline" ]; then
    echo "own-display.sh: Xvfb had no display ready within 10 s; $1 was not run" >&2
    cat "$scratch/log" >&2
    exit 1
  fi
  sleep 0.01
done
DISPLAY=":$(head -n1 "$scratch/display")" "$@"
