#pragma once
// The shortest forward path between two poses for a vehicle that turns no tighter than a
// given radius and has open ground: two arcs at full lock with a straight or a third arc
// between them. The search ends with it once a goal asks for a heading, since a grid of
// short arcs seldom lands on one exact pose.

#include <vector>

#include "app/planning/manoeuvre.h"

namespace app::planning {

/// Every forward path from `from` to `to` of that kind (at most six), shortest first, each
/// as poses every `spacing` metres or less ending exactly at `to` (the start left out).
/// None when the two poses are the same.
std::vector<std::vector<Pose>> dubins_paths(const Pose& from, const Pose& to, float radius, float spacing);

}  // namespace app::planning
