#!/bin/sh
# Installs the Debian packages the build needs; does nothing when they are present.
set -e
PKGS="build-essential cmake ninja-build pkg-config libbullet-dev libsdl2-dev nlohmann-json3-dev
libglm-dev libstb-dev libsqlite3-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
libgl1-mesa-dri libglx-mesa0 libegl-dev xvfb xauth"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
