// The gameplay scene: the level controller's per-level arrays, the vehicles, and every
// level root's objective chain, checked the way the behaviours and a driver meet them.
//
// A level's chain: exactly one objective is shown when the level starts; each parking
// zone's goNext is a reveal volume (plsnetrigger) around the parked vehicle whose myobj
// is the next objective; a checkpoint route's last gate carries the reveal volume; the
// chain ends at a final goal or at the two destination gates.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <map>
#include <set>

#include "content_support.h"
#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "game/level/Change_Material.h"
#include "game/level/Game_Controller.h"
#include "game/level/VehicleStart.h"
#include "game/level/_Gamestart_.h"
#include "game/objectives/Checkpoint.h"
#include "game/objectives/CheckpointController.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/ForFail.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/PlayerScript.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/presentation/Blinking.h"
#include "game/presentation/MyLights.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/presentation/armymen.h"
#include "game/presentation/plsnetrigger.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

using namespace content_test;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr int kLevels = 25;

// The selected levels that play level index i (mission 0: i, mission 1: i - 10).
std::vector<int> selected_levels(int i) {
    std::vector<int> out;
    if (i <= 14) out.push_back(i);
    if (i >= 10) out.push_back(i - 10);
    return out;
}
bool uses_second_vehicle(int i) {
    for (int n : selected_levels(i))
        if (n == 1 || n == 6 || n == 8) return true;
    return false;
}

struct Gameplay {
    std::unique_ptr<LoadedScene> s = load_scene("gameplay.json");
    game::Game_Controller* gc = s->first<game::Game_Controller>();
    SceneObject* player = s->by_id("player");
    SceneObject* second = s->by_id("second");
};

Gameplay& scene() {
    static Gameplay g;
    return g;
}

engine::BoxCollider* trigger_of(const SceneObject& o) {
    auto* b = o.get_component<engine::BoxCollider>();
    return b && b->is_trigger ? b : nullptr;
}

// ---- the level controller ----------------------------------------------------------------

TEST(Gameplay, LevelControllerHasAnEntryForEveryLevelIndex) {
    Gameplay& g = scene();
    ASSERT_NE(g.gc, nullptr);
    const game::Game_Controller& c = *g.gc;
    ASSERT_EQ(c.Levels.size(), size_t(kLevels));
    ASSERT_EQ(c.StartPosition.size(), size_t(kLevels));
    ASSERT_EQ(c.Level_timer.size(), size_t(kLevels));
    ASSERT_EQ(c.level_Description.size(), size_t(kLevels));
    std::set<SceneObject*> roots;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        ASSERT_TRUE(c.Levels[i]);
        EXPECT_FALSE(c.Levels[i]->active_self()) << "the controller activates the level being played";
        roots.insert(c.Levels[i].get());
        ASSERT_TRUE(c.StartPosition[i]);
        EXPECT_GE(c.Level_timer[i], 30.0f);
        EXPECT_GT(c.level_Description[i].size(), 20u);
    }
    EXPECT_EQ(roots.size(), size_t(kLevels));
    for (const engine::Ref<SceneObject>* r :
         {&c.help, &c.LevelInfopanel, &c.adLoading, &c.Game_Paused_Panel, &c.Game_Failed_Panel, &c.Game_Complete_Panel,
          &c.Loading_Screen, &c.nextbutton, &c.Woods, &c.boxes, &c.blackpanel, &c._rotate, &c.pinch, &c._tutorial,
          &c.StartScene, &c.skipbtn})
        EXPECT_TRUE(*r);
    EXPECT_TRUE(c.canGroup && c.level_text && c.TCash && c.levelssssnosss && c.TimerText && c.chasecamera);
    EXPECT_TRUE(c.Player && c.Playersecond);
    EXPECT_EQ(c.fxfbuttons.size(), 2u);
    ASSERT_GE(c.StartSceneObj.size(), 3u);
    for (auto& o : c.StartSceneObj) EXPECT_TRUE(o);
    EXPECT_GE(c.StartScene->child_count(), 5u) << "the cut scene uses children 0 to 4";
    // The cargo sits on the main truck; Woods for even levels, boxes for odd.
    EXPECT_TRUE(is_under(*c.Woods, *g.player));
    EXPECT_TRUE(is_under(*c.boxes, *g.player));
    EXPECT_EQ(c.Woods->tag, "Cargo");
    EXPECT_EQ(c.boxes->tag, "Cargo");
    // The Next button is in the complete panel; the tutorial pages under the tutorial.
    EXPECT_TRUE(is_under(*c.nextbutton, *c.Game_Complete_Panel));
    EXPECT_TRUE(is_under(*c._rotate, *c._tutorial) && is_under(*c.pinch, *c._tutorial));
    // The camera the tutorial and ResetCamera reach, and the clip player that shows the zoom.
    EXPECT_NE(c.chasecamera->camera(), nullptr);
    EXPECT_NE(c.chasecamera->clip_player(), nullptr);
    // Checkpoint's level-ending steps activate child 0 of child 0 of child 0 of the camera.
    SceneObject* g3 = &c.chasecamera->scene_object();
    for (int i = 0; i < 3 && g3; ++i) g3 = g3->child(0);
    EXPECT_NE(g3, nullptr);
}

TEST(Gameplay, SetUpBehavioursHaveTheirObjectsAndThemeLists) {
    Gameplay& g = scene();
    auto* gs = g.s->first<game::_Gamestart_>();
    ASSERT_NE(gs, nullptr);
    ASSERT_GE(gs->cars.size(), 4u);
    EXPECT_EQ(gs->cars[0].get(), g.player);
    EXPECT_EQ(gs->cars[1].get(), g.second);
    for (auto& c : gs->cars) EXPECT_TRUE(c);
    EXPECT_TRUE(gs->DriveCamera && gs->Planecamera && gs->car_btn && gs->forklift_btn && gs->plane_btn && gs->traffic &&
                gs->controlchange);
    EXPECT_EQ(gs->DriveCamera.get(), &g.gc->chasecamera->scene_object());
    // Levels 10 and up keep the scene's states: the car buttons and chase camera must start on.
    EXPECT_TRUE(gs->car_btn->active_self());
    EXPECT_TRUE(gs->DriveCamera->active_self());
    EXPECT_FALSE(gs->Planecamera->active_self());
    // Both button sets carry driving controls (the plane levels switch the car buttons off).
    EXPECT_NE(gs->car_btn->get_component<vehicle::DrivingControls>(), nullptr);
    EXPECT_NE(gs->plane_btn->get_component<vehicle::DrivingControls>(), nullptr);

    auto* cm = g.s->first<game::Change_Material>();
    ASSERT_NE(cm, nullptr);
    for (const engine::MaterialRef* m : {&cm->RoadMat_, &cm->GroundMat_, &cm->MountainMat_, &cm->Trees1Mat_, &cm->Trees2Mat_,
                                         &cm->Trees3Mat_, &cm->Trees4Mat_, &cm->Trees5Mat_, &cm->Trees6Mat_, &cm->boxMat,
                                         &cm->planeMat, &cm->pickupMaterial})
        EXPECT_TRUE(*m);
    for (const game::Change_Material::Textures* list :
         {&cm->Roadtexlist, &cm->Groundtexlist, &cm->Mountaintexlist, &cm->Trees1texlist, &cm->Trees2texlist,
          &cm->Trees3texlist, &cm->Trees4texlist, &cm->Trees5texlist, &cm->Trees6texlist, &cm->BoxTextures,
          &cm->planeTexture}) {
        ASSERT_GE(list->size(), 2u);
        EXPECT_TRUE((*list)[0] && (*list)[1]);
        EXPECT_NE((*list)[0], (*list)[1]) << "the snow theme needs its own texture";
    }
    ASSERT_GE(cm->sky.size(), 2u);
    EXPECT_TRUE(cm->sky[0] && cm->sky[1]);
    EXPECT_FALSE(cm->pickupTextures.empty());
    ASSERT_TRUE(cm->snow);
    EXPECT_FALSE(cm->snow->active_self()) << "theme 0 never hides the snow, so it starts hidden";
    // The themed materials are the ones the scene draws with.
    int road_users = 0, ground_users = 0;
    for (auto* r : g.s->all<engine::MeshRenderer>())
        if (r->shared_material == cm->RoadMat_) ++road_users;
    for (auto* r : g.s->all<engine::RoadSpline>())
        if (r->material == cm->RoadMat_) ++road_users;
    for (auto* t : g.s->all<engine::Terrain>())
        if (t->material == cm->GroundMat_ && t->steep_material == cm->MountainMat_) ++ground_users;
    EXPECT_GT(road_users, 0);
    EXPECT_EQ(ground_users, 1) << "the height field wears the themed ground and mountain";
}

// ---- the vehicles ----------------------------------------------------------------------------

TEST(Gameplay, BothVehiclesCarryWheelMarkersAndTheirBehaviours) {
    Gameplay& g = scene();
    for (SceneObject* v : {g.player, g.second}) {
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(v->name);
        EXPECT_EQ(v->tag, "Player");
        EXPECT_FALSE(v->active_self()) << "the level controller activates the level's vehicle";
        auto* vc = v->get_component<vehicle::VehicleController>();
        ASSERT_NE(vc, nullptr);
        ASSERT_NE(v->get_component<engine::RigidBody>(), nullptr);
        auto* body = v->get_component<engine::BoxCollider>();
        ASSERT_NE(body, nullptr) << "hazards, reveal volumes and CollidderOn need a box on the vehicle itself";
        EXPECT_FALSE(body->is_trigger);
        // One marker per wheel, at the wheel.
        std::map<std::string, Vec3> markers;
        for (SceneObject* c : v->children())
            if (c->tag == "WFL" || c->tag == "WFR" || c->tag == "WRL" || c->tag == "WRR") {
                ASSERT_NE(trigger_of(*c), nullptr) << c->tag;
                markers[c->tag] = c->transform().local_position();
            }
        ASSERT_EQ(markers.size(), 4u);
        const float x = vc->track_half_width;
        for (auto& [tag, p] : markers) {
            EXPECT_NEAR(std::abs(p.x), x, 0.01f) << tag;
            EXPECT_EQ(p.x < 0, tag == "WFL" || tag == "WRL") << tag << " is on the wrong side";
            EXPECT_NEAR(p.z, tag[1] == 'F' ? vc->front_axle : vc->rear_axle, 0.01f) << tag;
        }
        auto* ps = v->get_component<game::PlayerScript>();
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->hitSound && ps->endcamera && ps->HeathImage);
        auto* lights = v->get_component<game::MyLights>();
        ASSERT_NE(lights, nullptr);
        EXPECT_TRUE(lights->B_Light_L && lights->B_Light_R && lights->I_Light_L && lights->I_Light_R && lights->angle &&
                    lights->vehicle && lights->bl);
    }
    // Objectives and controls take the driven vehicle (highest drive priority, then scene
    // order): of the two trucks the main one; the plane and the forklift, which only their
    // own levels bring out, before either truck.
    auto all = g.s->all<vehicle::VehicleController>();
    ASSERT_EQ(all.size(), 4u);  // both trucks, the cargo plane, the forklift
    auto priority = [&](const char* id) { return g.s->by_id(id)->get_component<vehicle::VehicleController>()->drive_priority; };
    EXPECT_GE(priority("player"), priority("second"));
    EXPECT_GT(priority("cargo_plane"), priority("player"));
    EXPECT_GT(priority("forklift"), priority("player"));
}

// ---- the levels ---------------------------------------------------------------------------

enum class Kind { Zone, Fuel, Route, Final, Destination };

struct Step {
    Kind kind;
    SceneObject* head;                  // the object shown when the step is revealed
    std::vector<engine::Collider*> targets;  // where the vehicle goes, in order
    engine::Ref<SceneObject> reveal;    // the step's reveal volume (none for the last)
};

// The step whose object is `o` (null when `o` is no objective).
std::optional<Step> step_of(SceneObject& o) {
    auto zone = [&](Kind k, engine::Ref<SceneObject> next) {
        Step s{k, &o, {trigger_of(o)}, next};
        return s;
    };
    if (auto* z = o.get_component<game::MyParking>()) return zone(Kind::Zone, z->goNext);
    if (auto* z = o.get_component<game::Player_controller>()) return zone(Kind::Zone, z->goNext);
    if (auto* z = o.get_component<game::Pointers>()) return zone(Kind::Zone, z->goNext);
    if (auto* z = o.get_component<game::FirstPoint>()) return zone(Kind::Fuel, z->goNext);
    if (o.get_component<game::Player_controllerFinal>()) return zone(Kind::Final, {});
    if (auto* r = o.get_component<game::CheckpointController>()) {
        Step s{Kind::Route, &o, {}, {}};
        for (auto& c : r->CheckpointsList)
            if (c) s.targets.push_back(trigger_of(c->scene_object()));
        if (!r->CheckpointsList.empty() && r->CheckpointsList.back())
            if (auto* p = r->CheckpointsList.back()->scene_object().get_component_in_children<game::plsnetrigger>(true))
                s.reveal = &p->scene_object();
        return s;
    }
    SceneObject* f2 = nullptr;
    SceneObject* fd = nullptr;
    for (SceneObject* c : o.children()) {
        if (c->tag == "Final2") f2 = c;
        if (c->tag == "FinalDestination") fd = c;
    }
    if (f2 && fd) return Step{Kind::Destination, &o, {trigger_of(*f2), trigger_of(*fd)}, {}};
    return std::nullopt;
}

struct Chain {
    std::vector<Step> steps;
    std::string fault;
};

// Follows the reveals from the one objective shown at the start.
Chain walk_chain(SceneObject& root) {
    Chain ch;
    std::vector<Step> shown;
    std::vector<SceneObject*> stack(root.children().rbegin(), root.children().rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->active_self()) continue;
        if (auto s = step_of(*o)) {
            shown.push_back(*s);
            continue;
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    if (shown.size() != 1) {
        ch.fault = std::to_string(shown.size()) + " objectives are shown at the start (want 1)";
        return ch;
    }
    Step s = shown[0];
    for (int guard = 0; guard < 12; ++guard) {
        ch.steps.push_back(s);
        if (s.kind == Kind::Final || s.kind == Kind::Destination) return ch;
        if (!s.reveal) {
            ch.fault = s.head->name + " reveals nothing (goNext / route reveal missing)";
            return ch;
        }
        auto* p = s.reveal->get_component<game::plsnetrigger>();
        if (!p || !p->myobj) {
            ch.fault = s.head->name + ": its reveal volume has no plsnetrigger with myobj";
            return ch;
        }
        if (p->myobj->active_self()) {
            ch.fault = p->myobj->name + " is shown before its turn";
            return ch;
        }
        auto next = step_of(*p->myobj);
        if (!next) {
            ch.fault = s.head->name + " reveals " + p->myobj->name + ", which is no objective";
            return ch;
        }
        s = *next;
    }
    ch.fault = "the chain does not end";
    return ch;
}

TEST(Levels, EachLevelIsOneChainOfObjectivesEndingInACompletion) {
    Gameplay& g = scene();
    ASSERT_NE(g.gc, nullptr);
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        SceneObject& root = *g.gc->Levels[i];
        Chain ch = walk_chain(root);
        ASSERT_TRUE(ch.fault.empty()) << ch.fault;
        ASSERT_GE(ch.steps.size(), 2u);
        // Every objective of the level is part of the chain: none can never be shown.
        size_t objectives = root.get_components_in_children<game::MyParking>(true).size() +
                            root.get_components_in_children<game::Player_controller>(true).size() +
                            root.get_components_in_children<game::Pointers>(true).size() +
                            root.get_components_in_children<game::FirstPoint>(true).size() +
                            root.get_components_in_children<game::Player_controllerFinal>(true).size() +
                            root.get_components_in_children<game::CheckpointController>(true).size();
        size_t destinations = 0;
        for (auto& s : ch.steps)
            if (s.kind == Kind::Destination) ++destinations;
        EXPECT_EQ(ch.steps.size(), objectives + destinations);
        for (auto& s : ch.steps) {
            for (auto* t : s.targets) ASSERT_NE(t, nullptr) << s.head->name << " has no trigger volume";
            if (s.reveal) {
                EXPECT_TRUE(is_under(*s.reveal, *s.head)) << "a reveal volume belongs to its step";
                EXPECT_TRUE(is_under(*s.reveal->get_component<game::plsnetrigger>()->myobj, root));
            }
        }
    }
}

// The truck's footprint: the largest of the two vehicles' body boxes.
Vec3 vehicle_size(Gameplay& g) {
    Vec3 out(0);
    for (SceneObject* v : {g.player, g.second}) out = glm::max(out, v->get_component<engine::BoxCollider>()->size.get());
    return out;
}

// A box volume's size in its own axes, scaled (width across, depth along).
Vec3 bay_size(const engine::Collider& c) {
    auto* b = dynamic_cast<const engine::BoxCollider*>(&c);
    return b ? glm::abs(b->size.get() * c.transform().lossy_scale()) : Vec3(0);
}

// Width and length the four wheel (or corner) markers of `o` span, in its own frame.
std::optional<glm::vec2> marker_span(const SceneObject& o) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    int n = 0;
    for (auto* c : o.get_components_in_children<engine::Collider>(true)) {
        const std::string& t = c->scene_object().tag;
        if (t != "WFL" && t != "WFR" && t != "WRL" && t != "WRR") continue;
        Vec3 l = o.transform().inverse_transform_point(c->scene_object().transform().position());
        lo = glm::min(lo, glm::vec2(l.x, l.z));
        hi = glm::max(hi, glm::vec2(l.x, l.z));
        ++n;
    }
    if (n != 4) return std::nullopt;
    return hi - lo;
}

// What a level that brings out its own vehicle (the plane, the forklift) parks: that
// vehicle's markers and those of its loose loads (pallets); empty for a truck level.
std::vector<glm::vec2> parked_spans(SceneObject& root) {
    std::vector<glm::vec2> out;
    for (auto* s : root.get_components_in_children<game::VehicleStart>(true)) {
        if (!s->vehicle) continue;
        if (auto sp = marker_span(s->vehicle->scene_object())) out.push_back(*sp);
    }
    if (out.empty()) return out;
    for (auto* rb : root.get_components_in_children<engine::RigidBody>(true))
        if (auto sp = marker_span(rb->scene_object())) out.push_back(*sp);
    return out;
}

TEST(Levels, ParkingZonesAreWideAndFitTheVehicle) {
    Gameplay& g = scene();
    Vec3 truck = vehicle_size(g);
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        Chain ch = walk_chain(*g.gc->Levels[i]);
        ASSERT_TRUE(ch.fault.empty()) << ch.fault;
        const std::vector<glm::vec2> own = parked_spans(*g.gc->Levels[i]);
        for (auto& s : ch.steps) {
            // Checkpoints count as passed on entry; every other target is a place to stand.
            if (s.kind == Kind::Route) continue;
            // Bays stand at any angle: their own box is what the wheels must fit.
            for (auto* t : s.targets) {
                Vec3 size = bay_size(*t);
                if (!own.empty()) {
                    // Room for the markers of something the level parks, square on.
                    bool holds = std::any_of(own.begin(), own.end(), [&](glm::vec2 sp) {
                        return (size.x > sp.x + 0.3f && size.z > sp.y + 0.3f) || (size.z > sp.x + 0.3f && size.x > sp.y + 0.3f);
                    });
                    EXPECT_TRUE(holds) << t->scene_object().name;
                    continue;
                }
                EXPECT_GE(size.x, truck.x + 1.5f) << t->scene_object().name;
                EXPECT_GE(size.z, truck.z + 3.0f) << t->scene_object().name;
            }
            // The reveal volume around a parked vehicle must hold the vehicle's body.
            if (s.reveal) {
                Vec3 bay = bay_size(*s.targets[0]), rv = bay_size(*trigger_of(*s.reveal));
                EXPECT_GE(rv.x, bay.x) << s.head->name;
                EXPECT_GE(rv.z, bay.z) << s.head->name;
            }
        }
    }
}

// Where the vehicle drives: from the start through each step's targets.
std::vector<Vec3> route_of(Gameplay& g, int i, const Chain& ch) {
    std::vector<Vec3> pts{g.gc->StartPosition[i]->transform().position()};
    for (auto& s : ch.steps)
        for (auto* t : s.targets) pts.push_back(footprint(*t).centre());
    for (auto& p : pts) p.y = 0;
    return pts;
}

// Every place to stand lies off the road: driving on along the lane reaches none. (The
// physics runs in tests/e2e check the same for full throttle at any fixed steering.)
TEST(Levels, EveryBayStandsOffTheRoad) {
    Gameplay& g = scene();
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        Chain ch = walk_chain(*g.gc->Levels[i]);
        ASSERT_TRUE(ch.fault.empty()) << ch.fault;
        const float lane_x = g.gc->Levels[i]->transform().position().x;
        for (auto& s : ch.steps) {
            if (s.kind == Kind::Route) continue;
            for (auto* t : s.targets) {
                // Drive-through gates on the road are passed, not parked in.
                if (t->scene_object().tag == "Final2") continue;
                Rect r = footprint(*t);
                float gap = std::max(r.x0 - lane_x, lane_x - r.x1);
                EXPECT_GE(gap, 2.0f) << t->scene_object().name << " reaches onto the road";
            }
        }
    }
}

// No two levels share their layout: the bays' places and turns, and the start pose.
TEST(Levels, EveryLevelHasItsOwnLayout) {
    Gameplay& g = scene();
    std::set<std::vector<int>> seen;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        SceneObject& root = *g.gc->Levels[i];
        Chain ch = walk_chain(root);
        ASSERT_TRUE(ch.fault.empty()) << ch.fault;
        const Vec3 origin = root.transform().position();
        const engine::Transform& st = g.gc->StartPosition[i]->transform();
        std::vector<int> key = {static_cast<int>(std::lround(st.position().z - origin.z)),
                                static_cast<int>(std::lround(std::atan2(st.forward().x, st.forward().z) * 57.3f))};
        for (auto& s : ch.steps) {
            key.push_back(static_cast<int>(s.kind));
            for (auto* t : s.targets) {
                Vec3 c = footprint(*t).centre() - origin;
                Vec3 f = t->transform().forward();
                key.insert(key.end(), {static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.z)),
                                       static_cast<int>(std::lround(std::atan2(f.x, f.z) * 57.3f))});
            }
        }
        EXPECT_TRUE(seen.insert(key).second) << "laid out like an earlier level";
    }
}

TEST(Levels, HazardsStandBesideTheRoadNotOnIt) {
    Gameplay& g = scene();
    const float half_width = vehicle_size(g).x / 2;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        SceneObject& root = *g.gc->Levels[i];
        Chain ch = walk_chain(root);
        ASSERT_TRUE(ch.fault.empty()) << ch.fault;
        auto pts = route_of(g, i, ch);
        int hazards = 0;
        for (auto* c : root.get_components_in_children<engine::Collider>(true)) {
            const SceneObject& o = c->scene_object();
            bool fatal = o.tag == "Fail" || o.tag == "Human" || o.get_component<game::ForFail>();
            bool obstacle = o.tag == "obstacles";
            if (!fatal && !obstacle) continue;
            ++hazards;
            Rect r = footprint(*c);
            float nearest = 1e30f;
            for (size_t k = 1; k < pts.size(); ++k) nearest = std::min(nearest, distance_to_rect(pts[k - 1], pts[k], r));
            // Obstacles may sit close enough to be a test of driving; fatal things stay well clear.
            EXPECT_GE(nearest, half_width + (fatal ? 5.0f : 1.0f)) << o.name;
            EXPECT_NE(o.tag, "") << "a ForFail volume is tagged so drivers can tell it apart";
        }
        EXPECT_GE(hazards, 2);
    }
}

TEST(Levels, StartPoseFitsTheVehicleOfTheLevel) {
    Gameplay& g = scene();
    const Vec3 pool = g.second->transform().position();
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        SceneObject& start = *g.gc->StartPosition[i];
        Vec3 p = start.transform().position();
        if (uses_second_vehicle(i)) {
            EXPECT_NEAR(glm::dot(start.transform().forward(), Vec3(0, 0, 1)), 1.0f, 1e-4f) << "the pool faces +z";
            // Only the main truck is placed: levels of the supply truck start where it stands.
            EXPECT_LT(glm::distance(p, pool), 0.01f);
        } else {
            // Levels 5 and 9 show both vehicles: the parked one must stand clear.
            EXPECT_GT(glm::distance(p, pool), 15.0f);
        }
        EXPECT_NEAR(p.y, g.player->transform().position().y, 0.01f);
    }
}

TEST(Levels, FuelStopsOnlyWhereTheirBarCanFill) {
    Gameplay& g = scene();
    int fuel_levels = 0;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        auto stops = g.gc->Levels[i]->get_components_in_children<game::FirstPoint>(true);
        bool fills = true;
        for (int n : selected_levels(i)) fills = fills && (n == 2 || n == 7 || n == 14);
        if (!fills) {
            // Elsewhere a fuel stop would hold the vehicle for good.
            EXPECT_TRUE(stops.empty());
            continue;
        }
        ++fuel_levels;
        ASSERT_EQ(stops.size(), 1u) << "the fuel levels have their fuel stop";
        ASSERT_TRUE(stops[0]->fuelBar && stops[0]->F_base);
        EXPECT_EQ(stops[0]->fuelBar->fill_amount(), 0.0f);
        EXPECT_FALSE(stops[0]->F_base->active_self());
    }
    EXPECT_EQ(fuel_levels, 4);  // 2 and 7 in mission 0, 17 and 24 in mission 1
}

TEST(Levels, SoldiersWalkAPathThatEndsAtTheVehicleAndAvoidsOtherZones) {
    Gameplay& g = scene();
    int levels_with_soldiers = 0;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        SceneObject& root = *g.gc->Levels[i];
        auto soldiers = root.get_components_in_children<game::armymen>(true);
        if (soldiers.empty()) continue;
        ++levels_with_soldiers;
        // Zones a soldier must not walk into: a loading zone ends itself (and shows the next
        // step without the vehicle there), a checkpoint would count as passed.
        std::vector<Rect> keep_out;
        for (auto* z : root.get_components_in_children<game::MyParking>(true)) keep_out.push_back(footprint(*trigger_of(z->scene_object())));
        for (auto* c : root.get_components_in_children<game::Checkpoint>(true)) keep_out.push_back(footprint(*trigger_of(c->scene_object())));
        std::set<SceneObject*> listed;
        for (auto* f : root.get_components_in_children<game::Player_controllerFinal>(true))
            for (auto& s : f->soldiers) listed.insert(s.get());
        for (auto* a : soldiers) {
            SceneObject& o = a->scene_object();
            EXPECT_EQ(o.tag, "soldiers");
            EXPECT_TRUE(a->gc && a->wm && a->anim);
            ASSERT_TRUE(a->wm && a->wm->waypointsHolder) << o.name;
            EXPECT_TRUE(a->wm->enabled()) << "revealed soldiers walk at once";
            EXPECT_FALSE(shown_below(o, &root)) << "soldiers appear when their moment comes";
            bool by_final = listed.count(&o) > 0;
            bool by_squad = o.parent() != &root && !o.parent()->active_self();
            EXPECT_TRUE(by_final || by_squad) << o.name << " is never shown";
            auto wps = a->wm->waypointsHolder->scene_object().get_components_in_children<game::Waypoint>(true);
            ASSERT_GE(wps.size(), 2u);
            EXPECT_TRUE(shown_below(a->wm->waypointsHolder->scene_object(), &root)) << "the path is there when they walk";
            EXPECT_LT(glm::distance(wps[0]->transform().position(), o.transform().position()), 0.5f);
            for (size_t k = 1; k < wps.size(); ++k)
                for (auto& r : keep_out)
                    EXPECT_GT(distance_to_rect(wps[k - 1]->transform().position(), wps[k]->transform().position(), r), 0.5f)
                        << o.name;
        }
    }
    EXPECT_GE(levels_with_soldiers, 10);
}

TEST(Levels, CheckpointRoutesStartHiddenAndAnnounce) {
    Gameplay& g = scene();
    int routes = 0;
    for (int i = 0; i < kLevels; ++i) {
        for (auto* r : g.gc->Levels[i]->get_components_in_children<game::CheckpointController>(true)) {
            SCOPED_TRACE("level " + std::to_string(i));
            ++routes;
            ASSERT_GE(r->CheckpointsList.size(), 2u);
            for (auto& c : r->CheckpointsList) {
                ASSERT_TRUE(c);
                EXPECT_TRUE(c->istrue) << "a silent checkpoint blocks the route";
                EXPECT_FALSE(c->scene_object().active_self()) << "the route shows one gate at a time";
                EXPECT_NE(trigger_of(c->scene_object()), nullptr);
            }
            // Passing the last gate switches it off, and its reveal volume with it: the
            // volume must stand well round the gate on every side, or a truck that cuts
            // into the gate from the side (or from beyond it) never shows the next step.
            SceneObject& last = r->CheckpointsList.back()->scene_object();
            auto* reveal = last.get_component_in_children<game::plsnetrigger>(true);
            ASSERT_NE(reveal, nullptr);
            Rect gate = footprint(*trigger_of(last)), around = footprint(*trigger_of(reveal->scene_object()));
            for (float room : {gate.x0 - around.x0, around.x1 - gate.x1, gate.z0 - around.z0, around.z1 - gate.z1})
                EXPECT_GE(room, 1.5f) << last.name << ": the reveal volume must enclose the gate";
        }
    }
    EXPECT_GE(routes, 5);
}

}  // namespace
