#!/bin/sh
# Builds the game alone and plays: a window when there is a display, the headless
# autopilot otherwise.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh --game
./scripts/build.sh fieldhaul
BUILD=${FIELDHAUL_BUILD:-build}
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec "$BUILD/app/fieldhaul" "$@"
fi
exec "$BUILD/app/fieldhaul" --headless --autopilot "$@"
