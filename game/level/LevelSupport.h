#pragma once
// Small helpers shared by the level and objective behaviours: scene references that may
// be missing are reported by behaviour, object and field, and the step is skipped.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"

namespace game {

/// Logs "<Type> on '<object>': <what>" as an error.
void report_error(const engine::Behaviour& b, std::string_view what);
/// Logs that a required reference `field` is not set.
void report_missing(const engine::Behaviour& b, std::string_view field);

/// Activates or deactivates `o`; a missing object is reported and skipped.
void set_active(const engine::Behaviour& b, const engine::Ref<engine::SceneObject>& o, bool on,
                std::string_view field);

/// Entry `i` of a list of objects, or null (reported: outside the list, or not set).
engine::SceneObject* entry(const engine::Behaviour& b, const std::vector<engine::Ref<engine::SceneObject>>& list,
                           int i, std::string_view field);
void set_entry_active(const engine::Behaviour& b, const std::vector<engine::Ref<engine::SceneObject>>& list, int i,
                      bool on, std::string_view field);

/// Switches the physics body of `vehicle_object` to kinematic (frozen) or back. An
/// object without a body is reported.
void set_kinematic(const engine::Behaviour& b, engine::SceneObject* vehicle_object, bool on, std::string_view field);

/// The shortest decimal text that reads back as `v` (120 -> "120", 90.5 -> "90.5").
std::string shortest_text(float v);

}  // namespace game
