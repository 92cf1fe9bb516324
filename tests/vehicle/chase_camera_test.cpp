// The chase camera while backing up: the truck stays on screen, the ground it backs
// onto shows, and a wall behind it never comes between the two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/VehicleController.h"
#include "vehicle/truck.h"

using namespace engine;
using engine::testing::Harness;
using namespace vehicle;

namespace {

struct Wall {
    Vec3 centre, size;
};

/// Switches an object on in its update, once armed: after the physics step of that
/// frame, as a level's script would.
class Raiser final : public engine::Behaviour {
public:
    Ref<SceneObject> target;
    bool armed = false;
    void update() override {
        if (armed && target) target->set_active(true);
        armed = false;
    }
    static void describe(engine::Schema<Raiser>&) {}
};

struct Rig {
    Harness h{{.physics = true}};
    SceneObject* truck = nullptr;
    VehicleController* vc = nullptr;
    ChaseCamera* cam = nullptr;
    Camera* lens = nullptr;

    explicit Rig(const std::vector<Wall>& walls) {
        SceneObject& g = h.object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = Vec3(600, 1, 600);
        for (size_t i = 0; i < walls.size(); ++i) {
            SceneObject& w = h.object("Wall " + std::to_string(i));
            w.transform().set_position(walls[i].centre);
            w.add_component<BoxCollider>().size = walls[i].size;
        }
        truck = &build_truck(h.world(), {.heading = 0});  // facing +Z: backing goes to -Z
        vc = truck->get_component<VehicleController>();
        SceneObject& rig = h.object("ChaseRig");
        cam = &rig.add_component<ChaseCamera>();
        // The framing the game's levels use.
        cam->distance = 11;
        cam->height = 4;
        cam->target = truck;
        lens = &h.object("Lens", &rig).add_component<Camera>();
        h.run_for(1.5f);  // settle on the springs
    }

    /// Corners of the truck's solid boxes, world space.
    std::vector<Vec3> truck_corners() const {
        std::vector<Vec3> out;
        std::vector<const SceneObject*> parts{truck};
        for (size_t i = 0; i < parts.size(); ++i)
            for (const SceneObject* c : parts[i]->children()) parts.push_back(c);
        for (const SceneObject* o : parts) {
            auto* box = o->get_component<BoxCollider>();
            if (!box || box->is_trigger) continue;
            Mat4 m = o->transform().world_matrix();
            for (int k = 0; k < 8; ++k) {
                Vec3 corner = box->center.get() + box->size.get() * 0.5f * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
                out.push_back(Vec3(m * glm::vec4(corner, 1)));
            }
        }
        return out;
    }

    /// Where `p` lands on a screen of `aspect`: x and y in -1..1 when in view (a point
    /// behind the camera is put far out).
    Vec2 on_screen(Vec3 p, float aspect) const {
        const Transform& t = lens->transform();
        Vec3 local = glm::inverse(t.rotation()) * (p - t.position());
        if (local.z < lens->near_clip) return Vec2(9);
        float tan_half = std::tan(glm::radians(lens->field_of_view) * 0.5f);
        return Vec2(local.x / (local.z * tan_half * aspect), local.y / (local.z * tan_half));
    }

    /// Nothing fixed between the camera and the truck's middle.
    bool sees_truck() {
        Vec3 from = lens->transform().position();
        Vec3 to = truck->transform().position() + Vec3(0, 1, 0);
        auto hit = h->physics()->ray_cast(h.world(), from, to - from, glm::distance(from, to));
        if (!hit || !hit->collider) return true;
        for (const SceneObject* o = &hit->collider->scene_object(); o; o = o->parent())
            if (o == truck) return true;
        return false;
    }
};

/// Degrees the lens looks below the horizon.
float pitch_down(const Camera& lens) {
    Vec3 f = lens.transform().rotation() * Vec3(0, 0, 1);
    return glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
}

TEST(ChaseCamera, BackingUpKeepsTheTruckInViewAndClearOfWalls) {
    struct Case {
        const char* name;
        std::vector<Wall> walls;
        float steer;
        float seconds;
        /// The ground a few metres behind the tail must show (no wall there).
        bool sees_behind;
        /// Only thin things behind (a tree trunk): the camera keeps its backing view
        /// rather than swinging up over the truck.
        bool thin = false;
    };
    const Case cases[] = {
        {"open ground, straight", {}, 0, 5, true},
        {"open ground, turning", {}, 1, 5, true},
        {"wall square behind", {{{0, 1.5f, -9}, {20, 3, 0.5f}}}, 0, 7, false},
        {"wall behind a turn", {{{0, 1.5f, -9}, {20, 3, 0.5f}}}, -0.6f, 7, false},
        {"corner behind", {{{0, 2, -9}, {20, 4, 0.5f}}, {{-5, 2, -3}, {0.5f, 4, 12}}}, 0.5f, 7, false},
        {"tree trunk behind", {{{0, 1.75f, -22}, {0.6f, 3.5f, 0.6f}}}, 0, 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.walls);
        r.vc->brake_input = 1;  // at a standstill the brake backs up
        r.vc->steer_input = c.steer;
        int frames = static_cast<int>(c.seconds * 60), out_of_view = 0, blocked = 0, behind_hidden = 0;
        float worst = 0, highest = 0, steepest = 0;
        for (int i = 0; i < frames; ++i) {
            r.h.step();
            // A corner under or behind the camera (pulled in over the tail by a wall) cannot
            // show in a view that still looks ahead; every other corner must.
            const Vec3 cam = r.lens->transform().position(), fwd = r.truck->transform().forward();
            for (Vec3 p : r.truck_corners())
                for (float aspect : {16 / 9.0f, 4 / 3.0f}) {
                    if (glm::dot(p - cam, fwd) < 1) continue;
                    Vec2 s = r.on_screen(p, aspect);
                    float edge = std::max(std::fabs(s.x), std::fabs(s.y));
                    worst = std::max(worst, edge);
                    if (edge > 0.97f) ++out_of_view;
                }
            if (!c.thin && !r.sees_truck()) ++blocked;
            highest = std::max(highest, r.lens->transform().position().y - r.truck->transform().position().y);
            steepest = std::max(steepest, pitch_down(*r.lens));
            // Once the backing view has come in (a second), the ground 3 m behind the
            // tail (6.5 m behind the origin, which sits near the rear axle) is on screen.
            if (c.sees_behind && i > 60) {
                Vec3 back = -r.truck->transform().forward();
                Vec3 ground = r.truck->transform().position() + back * 6.5f;
                ground.y = 0;
                Vec2 s = r.on_screen(ground, 4 / 3.0f);
                if (std::max(std::fabs(s.x), std::fabs(s.y)) > 0.95f) ++behind_hidden;
            }
        }
        EXPECT_LT(r.truck->transform().position().z, -2.0f) << "the truck did not back up";
        EXPECT_EQ(out_of_view, 0) << "worst corner at " << worst << " of the half screen";
        EXPECT_LE(steepest, 50.0f) << "the camera looked down too steeply to see the road ahead";
        EXPECT_EQ(blocked, 0) << "frames with a wall between the camera and the truck";
        EXPECT_EQ(behind_hidden, 0) << "frames where the ground behind the tail is off screen";
        if (c.thin) {
            EXPECT_LT(highest, r.cam->reverse_height + 0.5f) << "the camera swung up for a tree";
        }
    }
}

bool inside_any(Vec3 p, const std::vector<Wall>& walls) {
    for (const Wall& w : walls) {
        Vec3 d = glm::abs(p - w.centre) - w.size * 0.5f;
        if (d.x < 0 && d.y < 0 && d.z < 0) return true;
    }
    return false;
}

TEST(ChaseCamera, AgainstWallsAndUnderRoofsTheViewStaysLevelEnoughAndOutsideThem) {
    // The truck faces +Z; its tail is about 3.5 m behind its origin.
    struct Case {
        const char* name;
        std::vector<Wall> walls;
        float throttle, brake, steer;
    };
    const Case cases[] = {
        {"backed hard against a wall", {{{0, 1.5f, -5}, {20, 3, 0.5f}}}, 0, 1, 0},
        {"backed against a tall wall", {{{0, 6, -5}, {20, 12, 0.5f}}}, 0, 1, 0},
        {"backed into a corner", {{{0, 2, -5}, {20, 4, 0.5f}}, {{-2.5f, 2, 0}, {0.5f, 4, 12}}}, 0, 1, 0.6f},
        {"backed under a roof against its back wall", {{{0, 2.5f, -6}, {20, 5, 0.5f}}, {{0, 5.25f, -2}, {20, 0.5f, 14}}}, 0, 1, 0},
        {"standing with a wall close behind", {{{0, 2, -4.5f}, {20, 4, 0.5f}}}, 0, 0, 0},
        {"driven into a wall ahead", {{{0, 2, 10}, {20, 4, 0.5f}}}, 1, 0, 0},
        {"in a narrow bay, backing", {{{-2.2f, 2, -4}, {0.5f, 4, 14}}, {{2.2f, 2, -4}, {0.5f, 4, 14}}, {{0, 2, -10}, {5, 4, 0.5f}}}, 0, 1, 0},
    };
    constexpr float kSteepest = 50;  // degrees below the horizon: the road ahead still shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.walls);
        r.vc->throttle_input = c.throttle;
        r.vc->brake_input = c.brake;
        r.vc->steer_input = c.steer;
        float steepest = 0;
        int inside = 0, lost = 0, blocked = 0;
        for (int i = 0; i < 6 * 60; ++i) {
            r.h.step();
            steepest = std::max(steepest, pitch_down(*r.lens));
            if (inside_any(r.lens->transform().position(), c.walls)) ++inside;
            Vec2 s = r.on_screen(r.truck->transform().position() + Vec3(0, 1, 0), 16 / 9.0f);
            if (std::max(std::fabs(s.x), std::fabs(s.y)) > 0.9f) ++lost;
            if (!r.sees_truck()) ++blocked;
        }
        EXPECT_LE(steepest, kSteepest) << "the camera looked down too steeply to see the road ahead";
        EXPECT_EQ(inside, 0) << "frames with the camera inside a wall or roof";
        EXPECT_EQ(lost, 0) << "frames with the truck off the middle of the view";
        EXPECT_EQ(blocked, 0) << "frames with a wall between the camera and the truck";
    }
}

TEST(ChaseCamera, DrivingOnAgainLowersTheViewBehindTheTruck) {
    Rig r({});
    r.vc->brake_input = 1;
    r.h.run_for(4);
    float backing_height = r.lens->transform().position().y - r.truck->transform().position().y;
    EXPECT_GT(backing_height, r.cam->height + 2);
    r.vc->brake_input = 0;
    r.vc->throttle_input = 1;
    r.h.run_for(6);
    Vec3 rel = r.lens->transform().position() - r.truck->transform().position();
    EXPECT_NEAR(rel.y, r.cam->height, 0.6f);
    EXPECT_LT(rel.z, -r.cam->distance * 0.7f);  // behind again, on the forward view's height
}

TEST(ChaseCamera, AWallPutUpThisFrameIsSeenThisFrame) {
    // Between the camera and the truck, switched on after the physics step: the camera
    // must not stand on its far side for even one frame.
    for (bool with_backing : {false, true}) {
        SCOPED_TRACE(with_backing ? "backing" : "standing");
        Rig r({});
        if (with_backing) {
            r.vc->brake_input = 1;
            r.h.run_for(2);
            r.vc->brake_input = 0;
            r.vc->handbrake_input = 1;
            r.h.run_for(1);
        }
        ASSERT_TRUE(r.sees_truck());
        Vec3 back = -r.truck->transform().forward();
        SceneObject& wall = r.h.inactive_object("Late Wall");
        wall.transform().set_position(r.truck->transform().position() + back * 5.0f + Vec3(0, 4, 0));
        wall.transform().set_rotation(r.truck->transform().rotation());
        wall.add_component<BoxCollider>().size = Vec3(20, 8, 0.5f);
        Raiser& raiser = r.h.object("Raiser").add_component<Raiser>();
        raiser.target = &wall;
        r.h.step();  // the raiser's start
        raiser.armed = true;
        r.h.step();
        ASSERT_TRUE(wall.active_in_hierarchy());
        EXPECT_TRUE(r.sees_truck()) << "the camera stayed behind the new wall";
        Vec3 rel = r.lens->transform().position() - r.truck->transform().position();
        EXPECT_LT(glm::dot(rel, back), 5.0f - 0.25f) << "the camera is not on the truck's side of the wall";
    }
}

}  // namespace
