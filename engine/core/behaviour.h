#pragma once
// Behaviour lifecycle. All hooks are optional.
//
//   awake        once, when the object is first active in the hierarchy (at scene load
//                for active objects, later at activation), even if the behaviour is
//                disabled. In a scene load every active object's behaviours wake (per
//                behaviour: awake, then on_enable) before any start.
//   on_enable    when enabled on an active object (after awake).
//   start        once, at the beginning of the update phase of the first frame in which
//                the behaviour is enabled on an active object. Enabled or activated
//                during a frame's update phase: starts in the next frame.
//   update       every frame, enabled behaviours on active objects, started ones only;
//   late_update  order: creation order (scene order, then component order, then later
//                objects).
//   on_disable   on `enabled = false` or deactivation of the object. Deactivation also
//                stops the behaviour's sequences; disabling does not. Pending delayed
//                calls run either way.
//   on_destroy   at the end of the frame in which destroy() was requested (after
//                on_disable when it was active). Then every Ref to it reads null.
//
// Structural changes made inside any callback (create, activate, destroy, load a scene)
// are safe: creation and activation take effect at once, removal and scene switches at
// the end of the frame.

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/time/sequence.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    /// Enabled and on an active object.
    bool is_active_and_enabled() const;

    // Delayed calls by method name (see Schema::method). An unknown name logs a warning.
    void invoke(std::string_view method, float delay_seconds);
    void cancel_invoke(std::string_view method);
    void cancel_invoke();
    bool is_invoking(std::string_view method) const;

    // Timed sequences. Starting one on an inactive object logs a warning and does nothing.
    void start_sequence(std::string_view name);
    void start_sequence(Sequence s, std::string_view name = {});
    void stop_sequence(std::string_view name);
    void stop_all_sequences();

    /// Calls the no-argument method `method` on every behaviour of `target` that has one.
    void send_message(class SceneObject& target, std::string_view method);

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_collision_enter(const Collision&) {}

    // Shorthands for the world's services.
    float delta_time() const;
    float time() const;

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}
    Behaviour& operator=(const Behaviour& o) {
        enabled_ = o.enabled_;
        return *this;
    }

private:
    friend class World;
    /// Sequences start only on active objects; otherwise a warning names the sequence.
    bool can_start_sequence(std::string_view name) const;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enable_notified_ = false;
    bool started_ = false;
    bool destroyed_notified_ = false;
    bool live_ = false;  // started and enabled on an active object: gets update()
    bool removed_ = false;
    bool has_update_ = false, has_late_update_ = false;  // from its type, at registration
    // Creation order, for a stable start order. 32 bits keep the flags and this in the
    // first cache line with room for a small derived field in the tail.
    uint32_t order_ = 0;
};

}  // namespace engine
