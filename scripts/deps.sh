#!/bin/sh
# Installs the Debian packages the build uses; does nothing when they are present.
#   deps.sh          what building the game and running every test needs
#   deps.sh --game   only what building and playing the game needs
# Without root and without sudo it prints the apt-get line to run as root and exits 1.
set -e
# Building and playing: compilers, libraries, the GL headers app/gl.h includes, the
# Mesa drivers for a window and for headless screenshots, the UI font.
GAME="build-essential cmake ninja-build pkg-config libbullet-dev libsdl2-dev nlohmann-json3-dev
libglm-dev libstb-dev libsqlite3-dev libfontconfig-dev libgl-dev fonts-dejavu-core
libgl1-mesa-dri libglx-mesa0 libegl1"
# Tests and benchmarks, and the checks of the installed desktop entry and metadata;
# `file` for cpack's library dependencies of the .deb (the package test); clang and its
# runtime for the sanitizer build and the fuzzers (scripts/sanitize.sh).
TESTS="libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream file clang libclang-rt-14-dev"
case "$1" in
  --game) PKGS="$GAME" ;;
  "") PKGS="$GAME $TESTS" ;;
  *) echo "usage: $0 [--game]" >&2; exit 2 ;;
esac
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Fieldhaul needs these packages:$missing" >&2
  echo "Run this as root, then run this script again:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
