#pragma once
// Solid things that would hide the driven vehicle, or the way ahead of it, from the
// chase camera are drawn see-through, as players expect of a third-person view:
//   - cover overhead: anything whose underside is above the vehicle's roof line while
//     the camera is higher than that underside, over the vehicle or within a few metres
//     of it (a shed roof, a fuel-stop canopy, a wing); seen from above it would fill
//     the view with its top
//   - anything the line from the camera to the vehicle passes through (a wall behind a
//     bay the vehicle reverses into)
// They still cast their shadows: only the view through them changes.

#include "app/render_queue.h"

namespace app {

/// Alpha a see-through object is drawn with.
inline constexpr float kSeeThroughAlpha = 0.2f;

/// Whether an object with bounds `b` hides `vehicle` (its origin, on its wheels' ground)
/// or covers it from above, seen from `eye`. The vehicle's own parts are the caller's
/// to leave out.
bool hides_vehicle(const Aabb& b, engine::Vec3 eye, engine::Vec3 vehicle);

}  // namespace app
