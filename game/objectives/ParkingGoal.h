#pragma once
// The steps the stage parking goals (`Player_controller`, `Pointers`,
// `Player_controllerFinal`) share. Each goal stays its own type with its own fields and
// reactions; these work on whichever goal they are given, which makes them a friend.

#include <string>

#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"
#include "game/level/LevelSupport.h"
#include "game/objectives/WheelMarkers.h"

namespace game {

template <class Goal>
struct ParkingGoal {
    /// Describes `count`, `flag1`, `camera` and the four wheel flags, in that order.
    static void describe_markers(engine::Schema<Goal>& s) {
        s.field("count", &Goal::count)
            .field("flag1", &Goal::flag1)
            .field("camera", &Goal::camera)
            .field("WFL", &Goal::WFL)
            .field("WFR", &Goal::WFR)
            .field("WRR", &Goal::WRR)
            .field("WRL", &Goal::WRL);
    }

    /// Describes the "TART", "gamefaildelay" and "levelcomplete" methods.
    static engine::Schema<Goal>& describe_methods(engine::Schema<Goal>& s) {
        return s.method("TART", &Goal::TART)
            .method("gamefaildelay", &Goal::gamefaildelay)
            .method("levelcomplete", &Goal::levelcomplete);
    }

    /// Arms the goal and finds the scene's vehicle and level controller.
    static void start(Goal& g) {
        g.once = true;
        g.vehicle = find_vehicle(g);
        g.gc = find_level_controller(g);
    }

    static void set_marker(Goal& g, const std::string& tag, bool inside) {
        set_wheel_flag(tag, inside, g.WFL, g.WFR, g.WRL, g.WRR);
    }

    /// All four wheel markers inside while the goal is still armed.
    static bool parked(const Goal& g) { return g.WFL && g.WFR && g.WRL && g.WRR && g.once; }

    /// The frame after `flag1` was set: the level controller's walkers react, once.
    static void walkers_reaction(Goal& g) {
        if (g.flag1) {
            if (g.gc) g.gc->walkers();
            g.flag1 = false;
        }
    }

    /// Asks the level controller to show the cargo loading.
    static void load_cargo(Goal& g) {
        if (g.gc) g.gc->WoodActive();
        else report_missing(g, "gc");
    }

    /// A wheel marker counts; a soldier walking in is removed.
    static void enter_removing_soldiers(Goal& g, engine::Collider& other) {
        engine::SceneObject& o = other.scene_object();
        set_marker(g, o.tag, true);
        if (o.tag == "soldiers") {
            g.world()->log().info("tovek soldiers");
            o.set_active(false);
        }
    }

    /// A soldier touching the goal is removed.
    static void collide_removing_soldiers(const engine::Collision& c) {
        if (engine::SceneObject* o = c.object.get(); o && o->tag == "soldiers") o->set_active(false);
    }
};

}  // namespace game
