#pragma once
// The reports the goals and hazards send to the live level controller.

namespace engine {
class Behaviour;
}

namespace game {

/// `Game_Failed` on the live level controller; `why` (when given) is shown on its fail
/// panel.
void report_failure(const engine::Behaviour& b, const char* why = nullptr);
/// Shows the level controller's complete panel, logs "levelcomplete called" and calls
/// `Game_Complete`. A level that has already failed keeps its fail panel.
void report_completion(const engine::Behaviour& b);

}  // namespace game
