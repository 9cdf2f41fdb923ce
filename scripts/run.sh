#!/bin/sh
# Builds the game and plays the built-in demo script headless, printing its trace.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAXI_BUILD_TESTS=OFF -DTAXI_BUILD_BENCH=OFF
cmake --build build/release --target taxi-sim
exec build/release/app/taxi-sim/taxi-sim --script content/scripts/demo.txt "$@"
