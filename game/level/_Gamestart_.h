#pragma once
// Chooses, from the stored level "Current_L", the vehicle, camera and on-screen button
// set of the level. It acts when the scene's objects are created, before the level
// controller's level start. Stored levels 10 and above change nothing.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class _Gamestart_ : public engine::Behaviour {
public:
    /// 0 and 1: driven with the car buttons; 2: the plane; 3: the forklift.
    std::vector<engine::Ref<engine::SceneObject>> cars;
    /// Copy of the stored "selectedcar"; nothing reads it.
    int sselectedcar = 0;
    engine::Ref<engine::SceneObject> DriveCamera;
    engine::Ref<engine::SceneObject> Planecamera;
    engine::Ref<engine::SceneObject> car_btn;
    engine::Ref<engine::SceneObject> forklift_btn;
    engine::Ref<engine::SceneObject> plane_btn;
    engine::Ref<engine::SceneObject> traffic;
    engine::Ref<engine::SceneObject> controlchange;

    static void describe(engine::Schema<_Gamestart_>& s);
    void awake() override;

    void control_change();
    void call() {}
    void tutorail_off() {}

private:
    void delay() {}
    void on(const engine::Ref<engine::SceneObject>& o, const char* field, bool active = true);
    void car(int i);
};

}  // namespace game
