#!/bin/sh
# Records every driver script here again (after a level or the physics changed):
#   tests/replays/rerecord.sh [path/to/fieldhaul]
# Each NAME.drive becomes NAME.replay; commit both. The replays run in CTest.
set -e
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/app/fieldhaul}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for script in "$here"/*.drive; do
    name=$(basename "$script" .drive)
    "$program" --headless --content "$here/../../content" --store "$work/$name.db" \
        --drive "$script" --record "$here/$name.replay" | grep -E "^(level|recorded)"
done
