#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: once in a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer. With CI=true warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
jobs=$(nproc)

echo "== C++ layout (.clang-format) =="
scripts/check-format.sh

echo "== release build and tests =="
cmake -S . -B build/release -G Ninja -DKESTREL_WERROR=$werror >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== Debian package: built from the release build, installed into a fresh root and played =="
scripts/package-check.sh build/release

echo "== autopilot: every level with plane 1, every plane on levels 1 and 10 =="
# Each run's level clock is also held against the medal table (scripts/medal-times.sh writes it).
KESTREL_MEDAL_CHECK=1 KESTREL_BUILD_DIR=build/release scripts/autopilot-matrix.sh "1 2 3 4 5 6 7 8 9 10" "1"
KESTREL_MEDAL_CHECK=1 KESTREL_BUILD_DIR=build/release scripts/autopilot-matrix.sh "1 10" "2 3 4 5"

if [ "${KESTREL_SKIP_SANITIZERS:-}" != "1" ]; then
  echo "== sanitizer build, tests and short fuzz runs =="
  CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKESTREL_WERROR=$werror -DKESTREL_SANITIZE=address,undefined -DKESTREL_BUILD_BENCH=OFF -DKESTREL_FLIGHT_FIGURES=OFF \
    -DKESTREL_FUZZ=ON >/dev/null
  cmake --build build/sanitize -j "$jobs"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

  # The game itself, headless, under the sanitizers with leak detection: the start-up scene, the
  # menus and two levels with the autopilot (level 1 once more through the three-dimensional menu),
  # twice (the full soak: see bench/README.md).
  echo "== soak under the sanitizers (short form) =="
  SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/sanitize/kestrel --soak --passes 2 --levels 1,2
fi
