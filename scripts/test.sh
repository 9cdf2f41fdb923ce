#!/bin/sh
# Builds everything from scratch with AddressSanitizer and UndefinedBehaviorSanitizer, once with g++ and once with
# clang++, and runs every test under each; then the engine's and the package's tests under ThreadSanitizer. Any
# sanitizer report fails the run. Then checks the formatting.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# $1: build folder, $2: C++ compiler.
BuildAndTest() {
  rm -rf "$1"
  start=$(date +%s)
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAXI_SANITIZE=ON -DCMAKE_CXX_COMPILER="$2"
  cmake --build "$1" -j "$jobs"
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
  echo "$2: built and tested in $(($(date +%s) - start)) s"
}

BuildAndTest build/sanitize g++
BuildAndTest build/sanitize-clang clang++

# The engine's and the package's tests once more under ThreadSanitizer: outside parties call back from their own
# threads, and only the hand-over queue may carry that work to the main thread.
start=$(date +%s)
rm -rf build/tsan
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAXI_SANITIZE_THREAD=ON -DTAXI_BUILD_BENCH=OFF
targets=""
for t in platform_tests mediation_tests analytics_tests; do
  if cmake --build build/tsan --target help | grep -q "^$t:"; then targets="$targets $t"; fi
done
# shellcheck disable=SC2086
cmake --build build/tsan -j "$jobs" --target $targets
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600 -E "_NOT_BUILT"
echo "ThreadSanitizer: built and tested in $(($(date +%s) - start)) s"

sh scripts/check-format.sh
