#!/bin/sh
# Instructions per headless frame (callgrind), the figure machine load does not move,
# and the share of them spent finding components (find_all, find_first, live lists,
# get_component and what they call).
#
#   bench/callgrind_frame.sh [path/to/fieldhaul]     (LEVEL, MISSION, FRAMES to change)
#
# Only Runner::frame is counted (autopilot, behaviours, physics), not the start-up load.
# KEEP=path keeps the inclusive per-function report there. REPLAY=1 records the
# autopilot's run first and counts its playback: the game with the player's inputs and
# without the autopilot's planning.
set -eu
bin=${1:-build/app/fieldhaul}
level=${LEVEL:-5}
mission=${MISSION:-0}
frames=${FRAMES:-900}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run="--headless --scene gameplay --level $level --mission $mission --autopilot --frames $frames"
if [ -n "${REPLAY:-}" ]; then
    "$bin" $run --store "$out/rec.db" --record "$out/run.replay" >"$out/rec.log" 2>&1
    run="--headless --replay $out/run.replay"
fi
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --collect-atstart=no \
    --toggle-collect='app::Runner::frame(*' \
    "$bin" $run --store "$out/store.db" >"$out/run.log" 2>&1
callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$out/cg.out" >"$out/incl.txt" 2>/dev/null
if [ -n "${KEEP:-}" ]; then cp "$out/incl.txt" "$KEEP"; fi
total=$(grep 'PROGRAM TOTALS' "$out/incl.txt" | awk '{gsub(",", "", $1); print $1}')
# Finders that call no other finder (get_component_in_parent calls get_component, so it
# is left out), so nothing is counted twice. A function is listed once per source file
# its instructions come from (inlined headers, two spellings of the same path); its
# inclusive cost is the largest of its rows.
finding=$(grep -E 'World::find_all<|World::find_first<|World::live_list|SceneObject::get_component<|SceneObject::get_components<|SceneObject::get_component_in_children<|SceneObject::get_components_in_children<' "$out/incl.txt" |
    awk '{ n = $1; gsub(",", "", n); line = $0; sub(/^[^:]*:/, "", line); sub(/ \[[^]]*\]$/, "", line)
           if (!(line in best) || best[line] < n + 0) best[line] = n + 0 }
         END { s = 0; for (f in best) s += best[f]; print s }')
echo "level $level, mission $mission: $frames frames"
awk -v t="$total" -v f="$finding" -v n="$frames" 'BEGIN {
    printf "instructions per frame:       %.0f\n", t / n
    printf "finding components per frame: %.0f (%.2f %% of the frame; goal < 2 %%)\n", f / n, 100 * f / t
}'
