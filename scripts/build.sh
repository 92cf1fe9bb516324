#!/bin/sh
# Configures (once) and builds with every core.
#   build.sh            everything: the game, tests and benchmarks
#   build.sh TARGET...  only those targets (and what they need)
set -e
cd "$(dirname "$0")/.."
BUILD=${FIELDHAUL_BUILD:-build}
if [ $# -eq 0 ]; then
  # Everything: a build first configured for the game alone gains its tests here.
  if [ ! -f "$BUILD/build.ninja" ] || grep -q "^FIELDHAUL_TESTS:BOOL=OFF" "$BUILD/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELDHAUL_TESTS=ON -DFIELDHAUL_BENCH=ON
  fi
  cmake --build "$BUILD" -j "$(nproc)"
else
  # Targets alone: a new build leaves tests and benchmarks out, so it needs no test libraries.
  [ -f "$BUILD/build.ninja" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELDHAUL_TESTS=OFF -DFIELDHAUL_BENCH=OFF
  cmake --build "$BUILD" -j "$(nproc)" --target "$@"
fi
