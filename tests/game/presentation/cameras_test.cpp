// Pinch and scroll zoom within bounds, and the reversing view.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/presentation/PinchZoom.h"
#include "game/presentation/SecondCam.h"
#include "vehicle/VehicleController.h"

using engine::Vec2;
using engine::testing::Harness;

namespace {

// The tests drive two view behaviours through a harness that runs the game frame by frame. Cam
// puts a camera and a PinchZoom on one object, and input is queued on the harness before a step,
// after which the test reads the camera's field of view. With touch support the zoom is driven by
// two fingers, without it by the scroll wheel, and both stop at the same pair of bounds. The last
// test leaves Cam aside and checks that SecondCam shows its objects while the truck rolls
// backwards and hides them otherwise.
struct Cam {
    Harness h;
    engine::Camera* cam = nullptr;
    game::PinchZoom* zoom = nullptr;
    Cam(bool touch = true, int screen_height = 721) {
        h->input().touch_supported = touch;
        h->platform().screen_height = screen_height;
        auto& o = h.object("Main Camera");
        cam = &o.add_component<engine::Camera>();
        cam->field_of_view = 60;
        zoom = &o.add_component<game::PinchZoom>();
    }
};

struct T {
    Vec2 pos, delta;
};

TEST(PinchZoomTouch, OnlyTwoTouchesWithTheFirstInTheUpperHalf) {
    // Two fingers 100 px apart now, 200 px apart a frame ago: brought together by 100 px.
    auto together = [](float y0, float y1) {
        // A finger's earlier position is its position minus its delta: 300 - 50 = 250 and 400 + 50
        // = 450, so the gap was 200 px and is now 100.
        return std::vector<T>{{{300, y0}, {50, 0}}, {{400, y1}, {-50, 0}}};
    };
    struct Row {
        const char* name;
        std::vector<T> touches;
        float fov;
    };
    const std::vector<Row> rows = {
        {"no touch", {}, 60},
        {"pinch, first finger in the lower half", together(200, 600), 60},
        {"pinch, first finger at exactly half of 721 (360)", together(360, 600), 60},
        {"pinch, first finger just above (361): out by 100 px x 0.1", together(361, 361), 70},
        {"spread by 100 px narrows", {{{250, 500}, {-50, 0}}, {{450, 500}, {50, 0}}}, 50},
        {"one touch", {{{300, 600}, {50, 0}}}, 60},
        {"three touches", {{{300, 600}, {50, 0}}, {{400, 600}, {-50, 0}}, {{500, 600}, {0, 0}}}, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Cam c;
        // The index doubles as the finger id, so the first entry of a row is the finger whose
        // height decides whether the pinch counts.
        for (size_t i = 0; i < r.touches.size(); ++i) c.h.touch(static_cast<int>(i), r.touches[i].pos, r.touches[i].delta);
        c.h.step();
        EXPECT_NEAR(c.cam->field_of_view, r.fov, 1e-3f);
    }
}

TEST(PinchZoomTouch, StopsAtTheBounds) {
    struct Row {
        float min, max, before_px, now_px, fov;
    };
    // A change of 2000 px is worth 200 degrees at 0.1 per pixel, so the unbounded results would be
    // 260 or -140. Each row therefore has to end exactly on its bound.
    for (Row r : {Row{0.1f, 179.9f, 2100, 100, 179.9f}, Row{0.1f, 179.9f, 100, 2100, 0.1f}, Row{30, 90, 2100, 100, 90},
                  Row{30, 90, 100, 2100, 30}}) {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << ", " << r.before_px << " px to " << r.now_px);
        Cam c;
        c.zoom->ZoomMinBound = r.min;
        c.zoom->ZoomMaxBound = r.max;
        c.h.touch(0, {0, 700}, {0, 0});
        // The first finger rests at x = 0 and only the second moves, so its x is the gap itself.
        // For 2100 px to 100 px the delta is -2000, which puts it at 2100 a frame ago.
        c.h.touch(1, {r.now_px, 700}, {r.now_px - r.before_px, 0});
        c.h.step();
        EXPECT_FLOAT_EQ(c.cam->field_of_view, r.fov);
    }
}

TEST(PinchZoomScroll, ScrollWheelWithoutTouchScreen) {
    struct Row {
        float scroll, fov;
    };
    // One unit of scroll is worth 15 degrees: 60 + 15 = 75 and 60 - 30 = 30. The last two rows
    // would reach -90 and 360 and are held at the default bounds.
    for (Row r : {Row{1, 75}, Row{-2, 30}, Row{0, 60}, Row{-10, 0.1f}, Row{20, 179.9f}}) {
        SCOPED_TRACE(r.scroll);
        Cam c(false);
        c.h.scroll(r.scroll);
        c.h.step();
        EXPECT_FLOAT_EQ(c.cam->field_of_view, r.fov);
        c.h.step();  // the wheel's value is per frame
        EXPECT_FLOAT_EQ(c.cam->field_of_view, r.fov);
    }
}

TEST(PinchZoomScroll, GoesOnFromTheCurrentViewAndReportsAMissingCamera) {
    Cam c(false);
    c.h.step();
    c.cam->field_of_view = 60;  // the level controller's camera reset
    c.h.scroll(1);
    c.h.step();
    EXPECT_FLOAT_EQ(c.cam->field_of_view, 75);

    Harness h;
    h.object("NoCamera").add_component<game::PinchZoom>();
    h.scroll(1);
    // Three frames run without a camera to zoom, yet the log must hold a single error: the report
    // is made once, not per frame.
    h.step(3);
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "PinchZoom on 'NoCamera'"), 1u);
}

TEST(ReversingView, ObjectsFollowTheTravelDirection) {
    struct Row {
        float kmh;
        bool shown;
    };
    // Standing still counts as not reversing, so 0 belongs with the forward row.
    for (Row r : {Row{20, false}, Row{0, false}, Row{-8, true}}) {
        SCOPED_TRACE(r.kmh);
        Harness h;
        auto& truck = h.object("Truck");
        auto& body = truck.add_component<engine::RigidBody>();
        auto& vc = truck.add_component<vehicle::VehicleController>();
        auto& a = h.object("RearCam");
        // One object starts shown and the other hidden, so in each row at least one of them has to
        // be changed by the view.
        auto& b = h.inactive_object("RearFrame");
        auto& view = h.object("Views").add_component<game::SecondCam>();
        view.objects = {&a, &b};
        view.vehicle = &vc;
        body.velocity = {0, 0, r.kmh / 3.6f};
        h.step(2);  // the vehicle's read-outs follow its body a frame later
        EXPECT_EQ(a.active_self(), r.shown);
        EXPECT_EQ(b.active_self(), r.shown);
        // anything else that flips them is overridden the next frame
        a.set_active(!r.shown);
        h.step();
        EXPECT_EQ(a.active_self(), r.shown);
    }
}

}  // namespace
