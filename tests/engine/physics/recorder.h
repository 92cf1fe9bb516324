/*
 * Sends the trigger and collision callbacks of a behaviour through one private helper, so
 * receivers that share a list leave their lines in the order the callbacks ran.
 */
#pragma once
// A behaviour that writes every physics event it receives into a shared list, as
// "<receiver>:<kind>:<other collider's object>" lines.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/collider.h"

namespace physics_test {

class Recorder : public engine::Behaviour {
public:
    // Borrowed, so it must outlive the callbacks; while null no line is written, though contacts
    // still fills.
    std::vector<std::string>* out = nullptr;
    bool record_stay = false;
    std::vector<engine::Collision> contacts;

    void on_trigger_enter(engine::Collider& c) override { add("enter", c.scene_object().name); }
    void on_trigger_stay(engine::Collider& c) override {
        if (record_stay) add("stay", c.scene_object().name);
    }
    void on_trigger_exit(engine::Collider& c) override { add("exit", c.scene_object().name); }
    void on_collision_enter(const engine::Collision& c) override {
        contacts.push_back(c);
        // A collision without an object is written as "?".
        add("contact", c.object ? c.object->name : std::string("?"));
    }

private:
    void add(const char* kind, const std::string& other) {
        if (out) out->push_back(scene_object().name + ":" + kind + ":" + other);
    }
};

}  // namespace physics_test
