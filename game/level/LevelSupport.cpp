/*
 * Guards the use of scene references, so that one left unset costs a skipped step and an error
 * line instead of a null dereference. Setters act on the object when it is present and otherwise
 * pass on the field name. Reports end in report_error, which alone writes the log.
 */
#include "game/level/LevelSupport.h"

#include <charconv>

#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"

namespace game {

void report_error(const engine::Behaviour& b, std::string_view what) {
    // Without a world there is no log to write to, so the report is dropped.
    if (!b.world()) return;
    std::string line = b.type_name() + " on '" + b.scene_object().name + "': ";
    line += what;
    b.world()->log().error(line);
}

void report_missing(const engine::Behaviour& b, std::string_view field) {
    report_error(b, "'" + std::string(field) + "' is not set");
}

void set_active(const engine::Behaviour& b, const engine::Ref<engine::SceneObject>& o, bool on,
                std::string_view field) {
    if (engine::SceneObject* so = o.get())
        so->set_active(on);
    else
        report_missing(b, field);
}

engine::SceneObject* entry(const engine::Behaviour& b, const std::vector<engine::Ref<engine::SceneObject>>& list,
                           int i, std::string_view field) {
    // With 3 entries, 2 is the last index accepted; 3 and -1 are reported and give null.
    if (i < 0 || static_cast<size_t>(i) >= list.size()) {
        report_error(b, "index " + std::to_string(i) + " is outside '" + std::string(field) + "' (" +
                            std::to_string(list.size()) + " entries)");
        return nullptr;
    }
    engine::SceneObject* o = list[static_cast<size_t>(i)].get();
    if (!o) report_missing(b, std::string(field) + "[" + std::to_string(i) + "]");
    return o;
}

void set_entry_active(const engine::Behaviour& b, const std::vector<engine::Ref<engine::SceneObject>>& list, int i,
                      bool on, std::string_view field) {
    // entry has already reported a bad index or an empty slot, so null needs no second message.
    if (engine::SceneObject* o = entry(b, list, i, field)) o->set_active(on);
}

void set_kinematic(const engine::Behaviour& b, engine::SceneObject* vehicle_object, bool on, std::string_view field) {
    if (!vehicle_object) {
        report_missing(b, field);
        return;
    }
    if (auto* body = vehicle_object->get_component<engine::RigidBody>())
        body->is_kinematic = on;
    else
        report_error(b, "'" + std::string(field) + "' ('" + vehicle_object->name + "') has no RigidBody");
}

std::string shortest_text(float v) {
    char buf[32];
    // to_chars writes no terminating zero, so r.ptr marks where the text ends.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace game
