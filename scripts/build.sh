#!/bin/sh
# Configures (once) and builds with every core.
set -e
cd "$(dirname "$0")/.."
BUILD=${FIELDHAUL_BUILD:-build}
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)"
