/*
 * Turns a behaviour's requests into calls on its world's scheduler, clock, log and message
 * service, passing itself along as the owner of delayed calls and sequences. Names are first
 * resolved through the registered type description, and a failed lookup ends in a logged warning.
 * Enabling runs callbacks only while the behaviour is registered on an active object.
 */
#include "engine/core/behaviour.h"

#include "engine/core/schema.h"
#include "engine/core/world.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

// typeid(*this) yields the concrete type, so this works from the base class. A null result is not
// kept: an unregistered type is looked up again on each call.
const TypeInfo* Component::type_info() const {
    if (!type_info_) type_info_ = TypeRegistry::instance().find(typeid(*this));
    return type_info_;
}

const std::string& Component::type_name() const {
    static const std::string unknown = "(unregistered)";
    const TypeInfo* t = type_info();
    return t ? t->name : unknown;
}

// The flag is stored before the checks, so on an inactive or unregistered object it changes
// without any callback.
void Behaviour::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    World* w = world();
    if (!w || !registered() || !scene_object().active_in_hierarchy()) return;
    if (on) {
        if (!awoken_) {
            // Set before the call, so an awake() that toggles enabled does not run itself again.
            awoken_ = true;
            awake();
        }
        w->enable_behaviour(*this);
    } else {
        w->disable_behaviour(*this, false);
    }
}

bool Behaviour::is_active_and_enabled() const { return enabled_ && registered() && scene_object().active_in_hierarchy(); }

void Behaviour::invoke(std::string_view method, float delay_seconds) {
    const TypeInfo* info = type_info();
    // A no-argument method wins, then any method of that name, then a sequence, which is scheduled
    // with a null method.
    const MethodInfo* m = info ? info->method(method, ArgKind::None) : nullptr;
    if (!m && info) m = info->method(method);
    const SequenceInfo* s = (!m && info) ? info->sequence(method) : nullptr;
    if (!m && !s) {
        world()->log().warning(type_name() + ": invoke of unknown method \"" + std::string(method) + "\"");
        return;
    }
    world()->scheduler().request_call(*this, m ? m->name : s->name, m, delay_seconds);
}

void Behaviour::cancel_invoke(std::string_view method) { world()->scheduler().cancel_calls(*this, method); }
void Behaviour::cancel_invoke() { world()->scheduler().cancel_calls(*this, {}); }
bool Behaviour::is_invoking(std::string_view method) const { return world()->scheduler().has_call(*this, method); }

bool Behaviour::can_start_sequence(std::string_view name) const {
    if (scene_object().active_in_hierarchy()) return true;
    world()->log().warning(type_name() + " on \"" + scene_object().name + "\": sequence \"" + std::string(name) +
                           "\" not started, the object is inactive");
    return false;
}

void Behaviour::start_sequence(std::string_view name) {
    const TypeInfo* info = type_info();
    const SequenceInfo* s = info ? info->sequence(name) : nullptr;
    if (!s) {
        world()->log().warning(type_name() + ": no sequence named \"" + std::string(name) + "\"");
        return;
    }
    if (!can_start_sequence(name)) return;
    // The sequence is made only after the activity check, so an inactive object never runs the
    // factory.
    world()->scheduler().start(*this, s->make(*this), std::string(name));
}

void Behaviour::start_sequence(Sequence s, std::string_view name) {
    if (!can_start_sequence(name)) return;
    world()->scheduler().start(*this, std::move(s), std::string(name));
}

void Behaviour::stop_sequence(std::string_view name) {
    // An empty name is what stop_all_sequences passes to the scheduler, so it must not get through
    // here.
    if (name.empty()) return;
    world()->scheduler().stop(*this, name);
}
void Behaviour::stop_all_sequences() { world()->scheduler().stop(*this, {}); }

void Behaviour::send_message(SceneObject& target, std::string_view method) { world()->send_message(target, method); }

float Behaviour::delta_time() const { return world()->clock().delta_time(); }
float Behaviour::time() const { return world()->clock().time(); }

}  // namespace engine
