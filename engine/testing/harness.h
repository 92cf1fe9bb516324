#pragma once
// Test harness: a World with fixed frame time, an in-memory store, no physics unless
// asked, and a captured log (echoed to stderr only for errors).
//
//   engine::testing::Harness h;
//   auto& zone = h.object("Zone");
//   auto& p = zone.add_component<MyParking>();
//   h.step();              // one frame: start + update
//   h.run_for(2.2f);       // whole frames covering 2.2 s of game time
//   h.trigger_enter(marker, zoneCollider);

#include <string>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/ui.h"

namespace engine::testing {

struct HarnessOptions {
    bool physics = false;
    double frame_time = 1.0 / 60.0;
    uint64_t seed = 1;
};

class Harness {
public:
    explicit Harness(HarnessOptions opt = {});
    World& world() { return *world_; }
    World* operator->() { return world_.get(); }

    /// An active object, optionally with a parent and a tag.
    SceneObject& object(const std::string& name, SceneObject* parent = nullptr, const std::string& tag = {});
    /// An object that starts inactive (it wakes when activated).
    SceneObject& inactive_object(const std::string& name, SceneObject* parent = nullptr);

    void step(int frames = 1);
    /// Steps whole frames until `seconds` of game time have passed (at least one frame
    /// when seconds > 0; none at time scale 0 beyond the count of unscaled frames).
    void run_for(float seconds);
    /// Steps `seconds` of frame time regardless of the time scale.
    void run_frames_for(float seconds);

    // Inject physics events without a physics backend.
    void trigger_enter(Collider& a, Collider& b) { world_->dispatch_trigger(TriggerEvent::Enter, a, b); }
    void trigger_stay(Collider& a, Collider& b) { world_->dispatch_trigger(TriggerEvent::Stay, a, b); }
    void trigger_exit(Collider& a, Collider& b) { world_->dispatch_trigger(TriggerEvent::Exit, a, b); }
    /// A contact between two solid colliders, each side seeing the other.
    void collide(Collider& a, Collider& b);

    /// Presses a button (click bindings), only if interactable and active.
    bool press(Button& b) { return b.click(); }
    void set_slider(Slider& s, float v) { s.set_value(v); }
    void touch(int finger, Vec2 position, Vec2 delta = Vec2(0), TouchPhase phase = TouchPhase::Moved);
    void clear_touches() { world_->input().touches.clear(); }
    void scroll(float amount) { world_->input().set_axis("Mouse ScrollWheel", amount); }

    Log& log() { return world_->log(); }

private:
    std::unique_ptr<World> world_;
};

}  // namespace engine::testing
