#!/bin/sh
# Builds both programs (taxi-sim and, where SDL2 and libepoxy are installed, taxi) into build/release and plays the
# game: in a window (`taxi`) when a display is there ($DISPLAY or $WAYLAND_DISPLAY set), else the built-in demo script
# headless, printing its trace. Arguments go to whichever runs.
# Headless, only the trace goes to standard output (so `sh scripts/run.sh > trace.jsonl` is JSON Lines); the set-up
# and build output goes to standard error.
# `sh scripts/run.sh --web [--host ADDRESS] [--port N]` builds the browser version instead and serves it on
# 127.0.0.1 (another address only when --host names it), printing the address to open.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh >&2
if [ "${1:-}" = "--web" ]; then
  shift
  sh scripts/build-web.sh >&2
  exec node scripts/serve-web.mjs "$@"
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAXI_BUILD_TESTS=OFF -DTAXI_BUILD_BENCH=OFF >&2
# Both programs are built either way, so that build/release/app/taxi/taxi is there for a later session with a
# display; `taxi` is left out only where its libraries are missing (the configure step says so).
targets="taxi-sim"
if cmake --build build/release --target help | grep -q "^taxi:"; then targets="taxi-sim taxi"; fi
# shellcheck disable=SC2086
cmake --build build/release --target $targets >&2
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -x build/release/app/taxi/taxi ]; then exec build/release/app/taxi/taxi "$@"; fi
  echo "run.sh: the desktop game is not built here (see the configure step above); playing the demo headless" >&2
fi
exec build/release/app/taxi-sim/taxi-sim --script content/scripts/demo.txt "$@"
