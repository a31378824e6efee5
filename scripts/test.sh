#!/bin/sh
# Installs what is missing, the test tools included (sudo only for that);
# builds the fuzz targets with clang and runs each for a bounded count; then
# builds every test with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them all (window tests under Xvfb). Run it as your own user (CI runs
# it as root).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh test
JOBS=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DOSTREL_FUZZ=ON -DOSTREL_UI=OFF -DOSTREL_TESTS=OFF
cmake --build build/fuzz --parallel "$JOBS" --target fuzz_all
sh scripts/run-fuzz.sh build/fuzz

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BENCH=ON
cmake --build build/asan --parallel "$JOBS"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/asan --output-on-failure --parallel "$JOBS" --timeout 600
