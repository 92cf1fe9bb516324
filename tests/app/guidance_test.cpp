// The HUD's way to the next bay: distance, the marker on screen or the arrow at the
// edge, and the wheel dots.

#include <gtest/gtest.h>

#include "app/guidance.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "vehicle/VehicleController.h"

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kW = 1280, kH = 720;

struct Rig {
    engine::testing::Harness h;
    engine::SceneObject* car;
    engine::Camera* cam;
    Rig() {
        auto& c = h.object("Camera");
        c.transform().set_position(Vec3(0, 5, -12));  // behind the car, looking along +Z
        cam = &c.add_component<engine::Camera>();
        car = &h.object("Car");
        const struct {
            const char* tag;
            Vec3 at;
        } wheels[] = {{"WFL", {-1, 0, 1.5f}}, {"WFR", {1, 0, 1.5f}}, {"WRL", {-1, 0, -1.5f}}, {"WRR", {1, 0, -1.5f}}};
        for (auto& w : wheels) {
            auto& m = h.object(w.tag, car);
            m.tag = w.tag;
            m.transform().set_local_position(w.at);
            m.add_component<engine::BoxCollider>().is_trigger = true;  // the car's own: never a target
        }
    }
    engine::SceneObject& zone(const std::string& name, Vec3 at, Vec3 size, const std::string& tag = "") {
        auto& z = h.object(name);
        z.tag = tag;
        z.transform().set_position(at);
        auto& b = z.add_component<engine::BoxCollider>();
        b.is_trigger = true;
        b.size = size;
        return z;
    }
    std::optional<app::Guidance> now() {
        h.step();
        return app::guidance_for(h.world(), *car, *cam, kW, kH, app::Rect{{0, 0}, {kW, kH}});
    }
};

TEST(Guidance, NothingToShowWithoutAPlaceToDriveTo) {
    Rig r;
    EXPECT_FALSE(r.now()) << "the car's own wheel markers were taken for a bay";
    r.zone("Danger", {0, 1, 20}, {4, 2, 6}, "Fail");
    EXPECT_FALSE(r.now()) << "a zone to avoid was offered";
}

TEST(Guidance, MarkerOnScreenArrowAtTheEdgeOtherwise) {
    struct Case {
        const char* what;
        Vec3 zone;
        bool on_screen;
        Vec2 toward_sign;  // expected signs of the direction (0: any)
    };
    const Case cases[] = {
        {"ahead", {0, 1, 20}, true, {0, 0}},
        {"far right", {200, 1, 10}, false, {1, 0}},
        {"far left", {-200, 1, 10}, false, {-1, 0}},
        {"behind the camera", {0, 1, -40}, false, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.zone("Bay", c.zone, {4, 2, 6});
        auto g = r.now();
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->distance, glm::length(Vec2(c.zone.x, c.zone.z)), 1e-3f);
        EXPECT_EQ(g->on_screen, c.on_screen);
        EXPECT_GE(g->at.x, 0);
        EXPECT_LE(g->at.x, kW);
        EXPECT_GE(g->at.y, 0);
        EXPECT_LE(g->at.y, kH);
        if (c.toward_sign.x != 0) {
            EXPECT_GT(g->toward.x * c.toward_sign.x, 0.5f);
        }
        if (c.toward_sign.y != 0) {
            EXPECT_GT(g->toward.y * c.toward_sign.y, 0.5f);
        }
        if (!c.on_screen) {
            // Pinned near an edge, not floating mid-screen.
            float edge = std::min({g->at.x, kW - g->at.x, g->at.y, kH - g->at.y});
            EXPECT_LT(edge, 0.2f * kH);
        }
    }
}

TEST(Guidance, TheNearestBayAndItsWheelDots) {
    Rig r;
    r.zone("Far Bay", {0, 1, 60}, {4, 2, 6});
    r.zone("Bay", {0, 1, 20}, {4, 2, 6});  // z 17..23
    struct Case {
        float car_z;
        std::array<bool, 4> in;  // FL FR RL RR
    };
    const Case cases[] = {{0, {false, false, false, false}}, {17, {true, true, false, false}}, {20, {true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.car_z);
        r.car->transform().set_position(Vec3(0, 0, c.car_z));
        auto g = r.now();
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->distance, 20 - c.car_z, 1e-3f) << "not the nearest bay";
        EXPECT_EQ(g->wheel_in, c.in);
        EXPECT_EQ(g->wheel_known, (std::array<bool, 4>{true, true, true, true}));
    }
    // Off to the side of the bay: one side's wheels out.
    r.car->transform().set_position(Vec3(2, 0, 20));  // x 1 and 3; the bay spans -2..2
    auto g = r.now();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->wheel_in, (std::array<bool, 4>{true, false, true, false}));
}

}  // namespace

namespace {

// Pinned to the bottom edge, the arrow and its distance slide in toward the middle of
// the screen until they leave the objective line and the driving buttons readable.
TEST(Guidance, TheEdgeArrowMovesClearOfTheHud) {
    const float u = 1;
    const Vec2 down(0, -1), middle(kW / 2, kH / 2);
    auto box = [&](Vec2 t) { return app::guidance_box(t, down, u); };
    const app::Rect objective{{300, 30}, {980, 60}}, brake{{950, 25}, {1090, 165}};
    struct Case {
        const char* what;
        Vec2 tip;
        std::vector<app::Rect> keep;
        bool moves;
    } cases[] = {
        {"nothing in the way", {640, 20}, {}, false},
        {"over the objective line", {640, 20}, {objective}, true},
        {"over a button", {1000, 20}, {objective, brake}, true},
        {"beside everything", {150, 300}, {objective, brake}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 p = app::clear_spot(c.tip, middle, 8, c.keep, box);
        EXPECT_EQ(p != c.tip, c.moves);
        for (const app::Rect& k : c.keep) EXPECT_FALSE(app::overlaps(box(p), k));
        // Still on the line toward the middle: it points the same way.
        Vec2 to = middle - c.tip, moved = p - c.tip;
        EXPECT_NEAR(to.x * moved.y - to.y * moved.x, 0, 1e-2f * glm::length(to) * (1 + glm::length(moved)));
    }
    // With no clear spot on the way it stays where it was.
    const app::Rect everything{{0, 0}, {kW, kH}};
    EXPECT_EQ(app::clear_spot({640, 20}, middle, 8, {everything}, box), Vec2(640, 20));
    // The box holds the arrow's tip and the distance behind it.
    app::Rect b = box({640, 20});
    EXPECT_LE(b.min.y, 20);
    EXPECT_GE(b.max.y, 20 + 60);
}

}  // namespace

namespace {

// A square too small for the car's wheels counts a pallet: the dots follow the pallet's
// four corners, and the objective line speaks of them.
TEST(Guidance, ASquareForAPalletShowsThePalletsCorners) {
    Rig r;
    auto& pallet = r.h.object("Pallet");
    pallet.add_component<engine::RigidBody>();
    pallet.add_component<engine::BoxCollider>().size = Vec3(1.1f, 0.15f, 0.9f);
    const struct {
        const char* tag;
        Vec3 at;
    } corners[] = {{"WFL", {-0.5f, 0, 0.4f}}, {"WFR", {0.5f, 0, 0.4f}}, {"WRL", {-0.5f, 0, -0.4f}}, {"WRR", {0.5f, 0, -0.4f}}};
    for (auto& c : corners) {
        auto& m = r.h.object(c.tag, &pallet);
        m.tag = c.tag;
        m.transform().set_local_position(c.at);
    }
    r.zone("Pallet Bay", {0, 0.2f, 20}, {1.55f, 0.4f, 1.55f});  // z 19.2..20.8
    struct Case {
        Vec3 pallet_at;
        std::array<bool, 4> in;  // FL FR RL RR
    };
    const Case cases[] = {{{0, 0.1f, 4}, {false, false, false, false}},
                          {{0, 0.1f, 18.9f}, {true, true, false, false}},  // the near half in
                          {{0, 0.1f, 20}, {true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pallet_at.z);
        pallet.transform().set_position(c.pallet_at);
        auto g = r.now();
        ASSERT_TRUE(g);
        EXPECT_EQ(g->counted, app::Counted::Pallet);
        EXPECT_EQ(g->wheel_in, c.in) << "not the pallet's corners";
        EXPECT_EQ(g->wheel_known, (std::array<bool, 4>{true, true, true, true}));
    }
    EXPECT_NE(std::string(app::objective_words(app::Counted::Pallet)).find("corners"), std::string::npos);
    EXPECT_EQ(std::string(app::objective_words(app::Counted::Pallet)).find("wheels"), std::string::npos);
    EXPECT_NE(std::string(app::dots_caption(app::Counted::Pallet)), "");
    EXPECT_GT(app::wheel_dots_plate({{0, 0}, {kW, kH}}, true).size().y, app::wheel_dots_plate({{0, 0}, {kW, kH}}).size().y)
        << "no room for the caption under the dots";

    // A bay the car fits in counts the car's own wheels, pallet or not.
    Rig truck;
    truck.zone("Bay", {0, 1, 0}, {4, 2, 6});
    auto& loose = truck.h.object("Pallet");
    loose.add_component<engine::RigidBody>();
    for (auto& c : corners) truck.h.object(c.tag, &loose).tag = c.tag;
    auto g = truck.now();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->counted, app::Counted::Wheels);
    EXPECT_EQ(g->wheel_in, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_STREQ(app::dots_caption(app::Counted::Wheels), "");
}

}  // namespace

namespace {

// Markers on the wheels ask for the wheels; markers out at a plane's wingtips, nose and
// tail ask for the whole aircraft, and the words say so.
TEST(Guidance, MarkersBeyondTheWheelsAskForTheWholeVehicle) {
    struct Case {
        const char* what;
        bool controller;
        float front_axle, rear_axle, track;  // where the controller puts the wheels
        app::Counted want;
    };
    // The rig's markers stand at x +-1, z +-1.5.
    const Case cases[] = {
        {"truck: markers on its wheels", true, 1.5f, -1.5f, 1.0f, app::Counted::Wheels},
        {"plane: nose wheel and main gear well inside the markers", true, 0.2f, -0.3f, 0.3f, app::Counted::Footprint},
        {"wheels a little inside the markers' width", true, 1.5f, -1.5f, 0.5f, app::Counted::Wheels},
        {"no controller: nothing known of the wheels", false, 0, 0, 0, app::Counted::Wheels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        if (c.controller) {
            r.car->add_component<engine::RigidBody>();
            auto& vc = r.car->add_component<vehicle::VehicleController>();
            vc.front_axle = c.front_axle;
            vc.rear_axle = c.rear_axle;
            vc.track_half_width = c.track;
        }
        r.zone("Stand", {0, 1, 20}, {8, 2, 8});
        auto g = r.now();
        ASSERT_TRUE(g);
        EXPECT_EQ(g->counted, c.want);
    }
    const std::string words = app::objective_words(app::Counted::Footprint);
    EXPECT_NE(words.find("whole aircraft"), std::string::npos) << words;
    EXPECT_EQ(words.find("wheel"), std::string::npos) << words;
    EXPECT_STREQ(app::dots_caption(app::Counted::Footprint), "AIRCRAFT");
}

}  // namespace
