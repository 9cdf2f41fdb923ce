#!/bin/sh
# Builds everything from scratch with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# any sanitizer report fails the run.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
rm -rf build/sanitize
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAXI_SANITIZE=ON
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 600
