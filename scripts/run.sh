#!/bin/sh
# Builds the game and plays it: in a window (`taxi`) when a display is there ($DISPLAY or $WAYLAND_DISPLAY set),
# else the built-in demo script headless, printing its trace. Arguments go to whichever runs.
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
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build/release --target taxi >&2
  exec build/release/app/taxi/taxi "$@"
fi
cmake --build build/release --target taxi-sim >&2
exec build/release/app/taxi-sim/taxi-sim --script content/scripts/demo.txt "$@"
