#pragma once
// Checks of level data beyond the file format: faults a scene can load with and still be
// unplayable.

#include <string>
#include <vector>

#include "engine/scene/scene_file.h"

namespace engine {
class World;
}

namespace tools {

/// Every parking bay (a trigger box of a parking goal) must hold the largest truck of the
/// scene: as wide and as long as its body box. A level that places a vehicle of its own
/// (VehicleStart: the plane, the forklift) is held to what is parked in it instead: each
/// of its bays must hold the wheel markers of that vehicle or of a load in the level (a
/// pallet's corner markers).
std::vector<engine::SceneFault> bay_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file);

}  // namespace tools

namespace tools {

/// The ground and the roads: a Terrain or RoadSpline whose data cannot be built, a road
/// or a parking bay that leaves every height field of the scene (or, for a bay, stands
/// on ground that is not level), named by object and field.
std::vector<engine::SceneFault> ground_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file);

/// Each level's bays and checkpoints reachable in the order its objectives show them
/// (from the start, then from each place to the next), with the solid boxes out by then
/// (the fixed ones of the scene, the level's own from its start, and those shown with
/// each step) widened by about half a truck: a coarse search on a half-metre grid, and
/// in levels driven by a truck a search over its poses with its turning circle, so a
/// bay it cannot turn into is named too.
std::vector<engine::SceneFault> reach_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file);

}  // namespace tools
