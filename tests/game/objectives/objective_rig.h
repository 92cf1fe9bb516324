#pragma once
// The gameplay test scene with the main vehicle standing at its start, four wheel-marker
// triggers on it, and helpers to place zones and inject trigger and contact events.

#include <array>
#include <string>

#include "../level/level_scene.h"
#include "game/shell/Keys.h"

namespace objective_rig {

using engine::SceneObject;

inline const std::array<const char*, 4> kMarkerTags = {"WFL", "WFR", "WRL", "WRR"};

class Rig {
public:
    explicit Rig(int level_no = 0, int mission = 0) {
        s.levelNo() = level_no;
        s.store().set_int(game::keys::Current_M, mission);
        s.store().set_int(game::keys::Current_L, level_no);
        s.store().set_int(game::keys::T_Once, 1);
        s.load();
        car = &s.obj(level_no == 1 || level_no == 8 ? "Playersecond" : "Player");
        for (size_t i = 0; i < 4; ++i) {
            SceneObject& m = s.h.object(kMarkerTags[i], car, kMarkerTags[i]);
            auto& box = m.add_component<engine::BoxCollider>();
            box.is_trigger = true;
            markers[i] = &box;
        }
        chassis = &car->add_component<engine::BoxCollider>();
    }

    level_scene::LevelScene s;
    SceneObject* car = nullptr;
    std::array<engine::BoxCollider*, 4> markers{};
    engine::BoxCollider* chassis = nullptr;

    engine::testing::Harness& h() { return s.h; }
    engine::RigidBody& body() { return *car->get_component<engine::RigidBody>(); }
    bool frozen() { return body().is_kinematic; }
    game::Game_Controller& gc() { return s.gc(); }

    /// A trigger volume with behaviour T, started (one frame run).
    template <class T>
    T& zone(const std::string& name, const std::string& tag = {}, SceneObject* parent = nullptr) {
        SceneObject& z = s.h.object(name, parent, tag);
        auto& box = z.add_component<engine::BoxCollider>();
        box.is_trigger = true;
        T& b = z.add_component<T>();
        s.h.step();
        return b;
    }
    static engine::Collider& collider(engine::Behaviour& b) {
        return *b.scene_object().get_component<engine::Collider>();
    }

    /// Wheel markers entering / leaving a volume (no frame is run).
    void enter(engine::Collider& zone, std::initializer_list<int> wheels) {
        for (int i : wheels) s.h.trigger_enter(*markers[static_cast<size_t>(i)], zone);
    }
    void exit(engine::Collider& zone, std::initializer_list<int> wheels) {
        for (int i : wheels) s.h.trigger_exit(*markers[static_cast<size_t>(i)], zone);
    }
    void enter_all(engine::Collider& zone) { enter(zone, {0, 1, 2, 3}); }

    /// An object with a solid box; tagged, optionally with a parent.
    engine::BoxCollider& solid(const std::string& name, const std::string& tag, SceneObject* parent = nullptr) {
        return s.h.object(name, parent, tag).add_component<engine::BoxCollider>();
    }

    /// Runs `seconds` frame by frame and counts how often the fail panel appears
    /// (each failure report schedules one); the panel is hidden again each time.
    int fail_panels_within(float seconds) {
        int shown = 0;
        const double end = s.w().clock().time_precise() + seconds;
        while (s.w().clock().time_precise() < end - 1e-6) {
            s.h.step();
            if (s.active("FailPanel")) {
                ++shown;
                s.obj("FailPanel").set_active(false);
            }
        }
        return shown;
    }
};

}  // namespace objective_rig
