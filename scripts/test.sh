#!/bin/sh
# Builds everything from scratch with AddressSanitizer and UndefinedBehaviorSanitizer, once with g++ and once with
# clang++, and runs every test under each; then the engine's and the package's tests under ThreadSanitizer. Any
# sanitizer report or compiler warning fails the run. Then checks the layers and the formatting.
set -eu
# The layer check on this tree (docs/layers.md) fails the run at 1 (the default); at 0 it runs and reports only.
ENFORCE_LAYER_CHECK=${ENFORCE_LAYER_CHECK:-1}
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# $1: build folder, $2: C++ compiler.
BuildAndTest() {
  rm -rf "$1"
  start=$(date +%s)
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAXI_SANITIZE=ON -DTAXI_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_CXX_COMPILER="$2"
  cmake --build "$1" -j "$jobs"
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
  echo "$2: built and tested in $(($(date +%s) - start)) s"
}

BuildAndTest build/sanitize g++

# The includes and the target graph of build/sanitize against docs/layers.md; the check's own test ran in ctest.
layers=0
python3 scripts/check-layers.py --build build/sanitize || layers=$?
if [ "$layers" -ne 0 ]; then
  # Exit code 2 is a table or tree the check cannot read: never let through.
  if [ "$ENFORCE_LAYER_CHECK" = 1 ] || [ "$layers" -eq 2 ]; then exit "$layers"; fi
  echo "layers: the check above failed; not enforced (ENFORCE_LAYER_CHECK=0)" >&2
fi
BuildAndTest build/sanitize-clang clang++

# The game in the browser: the web build (kept between runs in build/web-deps and build/web-obj, so only what
# changed is rebuilt) and its test in Debian's Chromium against the g++ build's taxi-sim. Skipped, with a line
# saying why, where emscripten or Chromium is missing.
start=$(date +%s)
web=0
sh scripts/build-web.sh || web=$?
if [ "$web" -eq 3 ]; then
  echo "web: skipped: no emscripten to build the page with"
elif [ "$web" -ne 0 ]; then
  echo "web: the web build failed" >&2
  exit "$web"
else
  if [ ! -d tests/web/node_modules/puppeteer-core ]; then (cd tests/web && npm ci --no-audit --no-fund); fi
  node tests/web/web_test.mjs --sim build/sanitize/app/taxi-sim/taxi-sim || web=$?
  if [ "$web" -eq 77 ]; then
    echo "web: skipped (see the line above)"
  elif [ "$web" -ne 0 ]; then
    exit "$web"
  fi
fi
echo "web: built and tested in $(($(date +%s) - start)) s"

# The engine's and the package's tests once more under ThreadSanitizer: outside parties call back from their own
# threads, and only the hand-over queue may carry that work to the main thread.
start=$(date +%s)
rm -rf build/tsan
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAXI_SANITIZE_THREAD=ON -DTAXI_BUILD_BENCH=OFF \
  -DTAXI_WARNINGS_AS_ERRORS=ON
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
