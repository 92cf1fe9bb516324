#!/bin/sh
# Builds and runs every test.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh
BUILD=${FIELDHAUL_BUILD:-build}
cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 600
