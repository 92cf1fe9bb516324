#pragma once
// The menu showcase's loop, on the trigger volume at the parking spot. A copy of the
// truck template drives its path and stops once its walker heads for waypoint 10; the
// soldiers start walking 1 s after the truck ("Truck") enters the volume; the first
// soldier ("armyman") to reach it boards, the rider shows and the truck drives on at
// speed 10; a camera trigger calls AssignPositions to start the next pass.
//
// Choices of ours:
// - Truck copies are activated, so the template may (and should) be kept inactive.
// - The retiring copy is moved to `truckPos` in the frame it is removed; the new copy
//   starts where the template stands.
// - A soldier, its marker or the truck's walker not set is logged as an error naming
//   the field, and that step is skipped.
// - DisableAll and Cams are offered to the scene's own events; nothing calls them.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

class WaypointMover;

class MenuPark : public engine::Behaviour {
public:
    /// The showcase truck template; its walker's `soldier` is the rider.
    engine::Ref<engine::SceneObject> truck;
    /// The copy retired at the last restart.
    engine::Ref<engine::SceneObject> pre;
    /// The copy now driving.
    engine::Ref<engine::SceneObject> clone;
    std::vector<engine::Ref<engine::SceneObject>> soldier;
    /// Where each soldier stands at a restart.
    std::vector<engine::Ref<engine::SceneObject>> soldierPositions;
    std::vector<engine::Ref<engine::SceneObject>> myCam;
    /// Where the retiring copy is put as it is removed.
    engine::Ref<engine::SceneObject> truckPos;

    /// Restarts the loop.
    void AssignPositions();
    /// Removes `pre`; hides `clone`.
    void DisableAll();
    /// Hides every camera, then shows camera 0.
    void Cams();

    /// The driving copy's walker (null when none).
    WaypointMover* clone_walker() const;
    /// True while the current copy has not yet stopped at the parking spot.
    bool Once() const { return once; }

    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<MenuPark>& s);

private:
    void Walks();
    engine::SceneObject* make_copy();

    bool once = false;
};

}  // namespace game
