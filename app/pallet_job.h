#pragma once
// The autopilot's pallet job for a vehicle with forks: line up in front of the pallet,
// slide the tines in, lift, back out, carry it to the marked square, set it down there
// and back away, so that the square counts the pallet's four corner markers.

#include <optional>

#include "app/autopilot.h"
#include "app/planning/follower.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
class SceneObject;
class World;
}  // namespace engine

namespace app {

class PalletJob {
public:
    /// Whether `zone` asks for a load rather than the vehicle: the vehicle's own wheel
    /// markers cannot all stand in it, however it turns.
    static bool wants_load(const engine::Collider& zone, const VehicleInputs& v);
    /// Whether the vehicle's four wheel markers cannot all stand in `zone`, however it turns.
    static bool too_small_for(const engine::Collider& zone, const engine::SceneObject& vehicle);
    /// A load the scene can have carried into a zone: a free body, not a vehicle, with
    /// the four corner markers (null when the scene has none left outside `done`).
    static engine::SceneObject* nearest_load(engine::World& world, engine::Vec3 from,
                                             const std::vector<engine::Ref<engine::Collider>>& done);

    /// This frame's inputs toward having a load set down in `zone`; false when there is
    /// no load to bring.
    bool drive(engine::World& world, const VehicleInputs& v, engine::Collider& zone,
               const std::vector<engine::Ref<engine::Collider>>& done, float dt, planning::DriveInputs& out,
               float& lift);
    void reset();
    /// Short name of the step under way, for the status line.
    const char* step_name() const;

private:
    enum class Step { ToLoad, In, Lift, Out, ToZone, Set, Lower, Back, Wait };
    void go(Step s);
    bool plan_to(engine::World& world, const VehicleInputs& v, planning::Pose target, float tolerance);
    planning::DriveInputs creep(const planning::Pose& now, float forward_kmh, glm::vec2 line_point, glm::vec2 dir,
                                float fixed_axle, float wheelbase, float max_steer, int direction) const;

    Step step_ = Step::ToLoad;
    engine::Ref<engine::SceneObject> load_;
    engine::Ref<engine::Collider> zone_;
    planning::PathFollower follower_;
    bool planned_ = false;
    float replan_in_ = 0;
    float timer_ = 0;
    float still_for_ = 0;
    // The line the tines go in and out on: a point on it and its direction.
    glm::vec2 line_point_{0}, line_dir_{0, 1};
    glm::vec2 backed_from_{0};
    glm::vec2 lead_in_{0};  // where the straight line in begins
    // Where the load sat on the tines when lifted (across, along the forklift).
    glm::vec2 carried_at_{0};
};

}  // namespace app
