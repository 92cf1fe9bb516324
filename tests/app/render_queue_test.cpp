// Culling, batching and the shadow's light box, without GL.

#include <gtest/gtest.h>

#include "app/render_queue.h"
#include "app/renderer.h"
#include "app/shadow_map.h"

namespace {

using engine::Mat4;
using engine::MeshKind;
using engine::Vec3;
using engine::Vec4;

Mat4 at(Vec3 p, float scale = 1) { return glm::scale(glm::translate(Mat4(1), p), Vec3(scale)); }

TEST(Frustum, KeepsWhatTouchesTheViewAndDropsWhatLiesOutside) {
    Mat4 vp = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f) *
              glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    app::Frustum f(vp);
    struct Case {
        Vec3 centre;
        float radius;
        bool seen;
    } cases[] = {
        {{0, 0, -10}, 1, true},    // straight ahead
        {{0, 0, 10}, 1, false},    // behind
        {{0, 0, 0.5f}, 1, true},   // round the eye
        {{0, 0, -150}, 1, false},  // past the far plane
        {{0, 0, -150}, 60, true},  // ... but reaching into it
        {{40, 0, -10}, 1, false},  // far to the right
        {{40, 0, -10}, 35, true},  // big enough to show at the edge
    };
    for (const Case& c : cases) EXPECT_EQ(f.sees(c.centre, c.radius), c.seen) << c.centre.x << "," << c.centre.z;
}

TEST(MakeItem, BoundsFollowTheLargestScaleAndMirroringIsSeen) {
    Mat4 m = glm::scale(glm::translate(Mat4(1), Vec3(0, 0, 10)), Vec3(1, 4, 1));
    app::DrawItem it = app::make_item(MeshKind::Box, nullptr, m, Vec3(0));
    EXPECT_NEAR(it.radius, 4 * 0.866f, 1e-3f);
    EXPECT_NEAR(it.dist, 10 - it.radius, 1e-3f);
    EXPECT_FALSE(it.mirrored);
    EXPECT_TRUE(app::make_item(MeshKind::Box, nullptr, glm::scale(Mat4(1), Vec3(-1, 1, 1)), Vec3(0)).mirrored);
    EXPECT_EQ(app::make_item(MeshKind::Box, nullptr, m, Vec3(0, 0, 10)).dist, 0.0f);
}

TEST(MakeBatches, GroupsByMeshMaterialAndWindingNearestFirst) {
    engine::Material a, b;
    Vec3 eye(0);
    std::vector<app::DrawItem> items = {
        app::make_item(MeshKind::Box, &a, at({0, 0, 30}), eye),
        app::make_item(MeshKind::Box, &b, at({0, 0, 5}), eye),
        app::make_item(MeshKind::Box, &a, at({0, 0, 10}), eye),
        app::make_item(MeshKind::Sphere, &a, at({0, 0, 20}), eye),
        app::make_item(MeshKind::Box, &a, glm::scale(at({0, 0, 12}), Vec3(-1, 1, 1)), eye),
    };
    auto batches = app::make_batches(items);
    ASSERT_EQ(batches.size(), 4u);
    // Nearest batch first: b at 5 m, then a's boxes from 10 m, the mirrored one, the sphere.
    EXPECT_EQ(batches[0].material, &b);
    EXPECT_EQ(batches[1].material, &a);
    EXPECT_EQ(batches[1].count, 2);
    EXPECT_FALSE(batches[1].mirrored);
    EXPECT_TRUE(batches[2].mirrored);
    EXPECT_EQ(batches[3].mesh, MeshKind::Sphere);
    // Inside a batch, near to far.
    const app::DrawItem& first = items[static_cast<size_t>(batches[1].first)];
    const app::DrawItem& second = items[static_cast<size_t>(batches[1].first + 1)];
    EXPECT_LT(first.dist, second.dist);
    int total = 0;
    for (const auto& bt : batches) total += bt.count;
    EXPECT_EQ(total, 5);
}

// Standing things go by program and texture before distance: plain first, then each
// texture's, the shadowed before those past the shadow's box, each run nearest first.
// Floors keep their own order whatever their textures.
TEST(MakeBatches, StandingThingsGoByProgramAndTextureThenNearestFirst) {
    engine::Material m[6], floor_a, floor_b;
    Vec3 eye(0, 3, 0);
    struct Case {
        float z;
        unsigned texture;
        bool unshadowed;
    };
    const Case cases[] = {{5, 2, false}, {10, 0, false}, {15, 1, false}, {20, 2, false}, {25, 0, true}, {30, 0, false}};
    std::vector<app::DrawItem> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(app::make_item(MeshKind::Box, &m[i], at({0, 1, cases[i].z}), eye));
        items.back().texture = cases[i].texture;
        items.back().unshadowed = cases[i].unshadowed;
    }
    auto flat = [](Vec3 p) { return glm::scale(glm::translate(Mat4(1), p), Vec3(8, 0.02f, 8)); };
    items.push_back(app::make_item(MeshKind::Box, &floor_a, flat({0, 0.05f, 3}), eye));
    items.back().texture = 2;
    items.push_back(app::make_item(MeshKind::Box, &floor_b, flat({0, 0.1f, 40}), eye));
    auto batches = app::make_batches(items);
    ASSERT_EQ(batches.size(), 8u);
    std::vector<const engine::Material*> order;
    for (const app::Batch& b : batches) order.push_back(b.material);
    const std::vector<const engine::Material*> want = {&m[1], &m[5], &m[2], &m[0], &m[3], &m[4], &floor_b, &floor_a};
    EXPECT_EQ(order, want);
    for (const app::Batch& b : batches) EXPECT_EQ(b.texture, items[static_cast<size_t>(b.first)].texture);
}

// Ground, roads and markings draw after what stands on them, the highest first, so
// the pixels hidden under trucks and kerbs fail the depth test instead of being shaded;
// the terrain's hills after them all, however near, as the floors lie over them.
TEST(MakeBatches, FloorsGoAfterSolidsHighestFirstAndHillsLast) {
    engine::Material ground, road, line, truck, hill;
    Vec3 eye(0, 3, 0);
    auto flat = [](Vec3 p, Vec3 size) { return glm::scale(glm::translate(Mat4(1), p), size); };
    std::vector<app::DrawItem> items = {
        app::make_item(MeshKind::Plane, &ground, flat({0, 0, 0}, {500, 1, 500}), eye),
        app::make_item(MeshKind::Box, &road, flat({0, 0.01f, 20}, {8, 0.02f, 200}), eye),
        app::make_item(MeshKind::Box, &line, flat({0, 0.03f, 12}, {4, 0.02f, 0.1f}), eye),  // a bay line
        app::make_item(MeshKind::Box, &truck, at({0, 1.5f, 40}, 3), eye),
        app::make_item(MeshKind::Box, &hill, at({0, -1, 5}, 10), eye),
    };
    items[4].terrain = true;
    EXPECT_TRUE(items[0].floor);
    EXPECT_TRUE(items[1].floor);
    EXPECT_FALSE(items[3].floor);
    auto batches = app::make_batches(items);
    ASSERT_EQ(batches.size(), 5u);
    EXPECT_EQ(batches[0].material, &truck);  // the farthest, but it stands
    EXPECT_EQ(batches[1].material, &line);
    EXPECT_EQ(batches[2].material, &road);
    EXPECT_EQ(batches[3].material, &ground);
    EXPECT_EQ(batches[4].material, &hill);  // the nearest, under the floors
}

TEST(FitShadow, TheBoxHoldsTheFocusAreaAndTallCastersTowardTheLight) {
    Vec3 sun = glm::normalize(Vec3(0.3f, -1, 0.4f));
    for (Vec3 focus : {Vec3(0), Vec3(120.3f, 0, -57.9f)}) {
        app::ShadowView v = app::fit_shadow(sun, focus, 40, 150, 2048);
        auto clip = [&](Vec3 p) { return Vec3(v.view_proj * Vec4(p, 1)); };
        Vec3 c = clip(focus);
        EXPECT_NEAR(c.x, 0, 2.0f / 2048 * 2);
        EXPECT_NEAR(c.y, 0, 2.0f / 2048 * 2);
        for (Vec3 d : {Vec3(35, 0, 0), Vec3(0, 0, -35), Vec3(0, 20, 0)}) {
            Vec3 p = clip(focus + d);
            EXPECT_LE(std::abs(p.x), 1.0f);
            EXPECT_LE(std::abs(p.y), 1.0f);
            EXPECT_LE(std::abs(p.z), 1.0f);
        }
        // 100 m up the light's path, a caster is still in the depth range.
        EXPECT_GE(clip(focus - sun * 100.0f).z, -1.0f);
        // Nearer the light is nearer in depth.
        EXPECT_LT(clip(focus - sun * 10.0f).z, clip(focus).z);
    }
    // Moving the focus less than a texel leaves the texels where they were.
    app::ShadowView a = app::fit_shadow(sun, Vec3(0.001f, 0, 0), 40, 150, 2048);
    app::ShadowView b = app::fit_shadow(sun, Vec3(0.002f, 0, 0), 40, 150, 2048);
    Vec4 pa = a.view_proj * Vec4(5, 1, 3, 1), pb = b.view_proj * Vec4(5, 1, 3, 1);
    EXPECT_EQ(pa.x, pb.x);
    EXPECT_EQ(pa.y, pb.y);
}

TEST(ShadowFocus, AheadOfTheCameraOnTheGroundItLooksAt) {
    // Looking down at 45 degrees from 10 m up: the ground point is 10 m ahead.
    Vec3 f = app::shadow_focus(Vec3(0, 10, 0), glm::normalize(Vec3(0, -1, 1)), 40);
    EXPECT_NEAR(f.z, 10, 1e-3f);
    EXPECT_NEAR(f.y, 0, 1e-3f);
    // Looking level: no farther than most of the box.
    f = app::shadow_focus(Vec3(0, 2, 0), Vec3(0, 0, 1), 40);
    EXPECT_NEAR(f.z, 24, 1e-3f);
}

// The still box stays put while the live box wanders inside it, and the two boxes share
// texels and depths, so the still map copies under the live box as it is.
TEST(ShadowPlacer, TheStillBoxStaysUntilTheFocusLeavesItsMarginAndLinesUpWithTheLiveBox) {
    const Vec3 sun = glm::normalize(Vec3(0.3f, -1, 0.4f)), low_sun = glm::normalize(Vec3(1, -0.6f, 0.2f));
    constexpr int kMargin = 32;
    struct Step {
        const char* what;
        Vec3 light, focus;
        float radius;
        int texels;
        bool moves;
    } steps[] = {
        {"first placed", sun, Vec3(0), 20, 256, true},
        {"the same focus", sun, Vec3(0), 20, 256, false},
        {"a few texels on", sun, Vec3(1.2f, 0, -0.7f), 20, 256, false},
        {"back again", sun, Vec3(0), 20, 256, false},
        {"past the margin", sun, Vec3(9, 0, 0), 20, 256, true},
        {"along the light only", sun, Vec3(9, 0, 0) - sun * 12.0f, 20, 256, true},
        {"the light turned", low_sun, Vec3(9, 0, 0) - sun * 12.0f, 20, 256, true},
        {"a wider box", low_sun, Vec3(9, 0, 0) - sun * 12.0f, 30, 256, true},
        {"more texels", low_sun, Vec3(9, 0, 0) - sun * 12.0f, 30, 512, true},
        {"far away, a little on", low_sun, Vec3(-300.4f, 2, 250.2f), 30, 512, true},
        {"and a little more", low_sun, Vec3(-300.1f, 2, 250.9f), 30, 512, false},
    };
    app::ShadowPlacer placer;
    Mat4 still_before(0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        app::ShadowBoxes b = placer.place(s.light, s.focus, s.radius, 150, s.texels, kMargin);
        EXPECT_EQ(b.still.view_proj != still_before, s.moves);
        still_before = b.still.view_proj;
        ASSERT_EQ(b.still_texels, s.texels + 2 * kMargin);
        EXPECT_GE(std::min(b.offset_x, b.offset_y), 0);
        EXPECT_LE(std::max(b.offset_x, b.offset_y), 2 * kMargin);
        // The live box is the one fit_shadow makes for the same focus, bar its depth range.
        Vec4 fitted = app::fit_shadow(s.light, s.focus, s.radius, 150, s.texels).view_proj * Vec4(s.focus, 1);
        Vec4 live = b.live.view_proj * Vec4(s.focus, 1);
        EXPECT_NEAR(live.x, fitted.x, 1e-4f);
        EXPECT_NEAR(live.y, fitted.y, 1e-4f);
        // Points round the focus, up to tall things toward the light, fall on the same
        // texel and depth in both maps.
        for (Vec3 d : {Vec3(0), Vec3(0.6f * s.radius, 0, 0), Vec3(0, 3, -0.7f * s.radius), Vec3(0, 0, 0) - s.light * 80.0f}) {
            Vec3 l = Vec3(b.live.view_proj * Vec4(s.focus + d, 1)), st = Vec3(b.still.view_proj * Vec4(s.focus + d, 1));
            ASSERT_LE(std::max({std::abs(l.x), std::abs(l.y), std::abs(l.z)}), 1.0f) << "outside the live box";
            float tl = static_cast<float>(s.texels), ts = static_cast<float>(b.still_texels);
            EXPECT_NEAR((st.x + 1) / 2 * ts - static_cast<float>(b.offset_x), (l.x + 1) / 2 * tl, 2e-3f);
            EXPECT_NEAR((st.y + 1) / 2 * ts - static_cast<float>(b.offset_y), (l.y + 1) / 2 * tl, 2e-3f);
            EXPECT_NEAR(st.z, l.z, 1e-5f);
        }
    }
}

TEST(StillTracker, AThingIsStillOnlyAfterStandingThroughItsFramesAndForgottenOnceGone) {
    app::StillTracker t;
    const Mat4 here = at(Vec3(1, 0, 2)), there = at(Vec3(1, 0, 2.01f));
    auto frames_until_still = [&](uint64_t key, const Mat4& m) {
        for (int f = 0; f < 100; ++f) {
            bool still = t.still(key, m);
            t.end_frame();
            if (still) return f;
        }
        return -1;
    };
    EXPECT_EQ(frames_until_still(7, here), app::StillTracker::kStillFrames) << "first seen";
    EXPECT_TRUE(t.still(7, here));
    t.end_frame();
    EXPECT_EQ(frames_until_still(7, there), app::StillTracker::kStillFrames) << "moved a centimetre";
    EXPECT_EQ(t.tracked(), 1u);
    // Asked twice in a frame, it counts one frame.
    EXPECT_FALSE(t.still(8, here));
    EXPECT_FALSE(t.still(8, here));
    t.end_frame();
    EXPECT_EQ(frames_until_still(8, here), app::StillTracker::kStillFrames - 1);
    // Not seen in those frames: forgotten, and new again when it comes back.
    EXPECT_EQ(t.tracked(), 1u);
    EXPECT_FALSE(t.still(7, there));
}

// The texels a mover may have drawn over, copied back from the still map next frame.
TEST(TexelsUnder, HoldTheSpheresTexelsClippedToTheMap) {
    // 20 m across in 200 texels, looking straight down: 10 texels a metre.
    Mat4 vp = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -50.0f, 50.0f) * glm::lookAt(Vec3(0), Vec3(0, -1, 0), Vec3(0, 0, 1));
    struct Case {
        Vec3 centre;
        float radius;
        int min_w, max_w, min_h, max_h;  // texels across and up; 0: empty
    } cases[] = {
        {{0, 0, 0}, 1, 20, 24, 20, 24},      // a metre either way, a texel or two to spare
        {{9.9f, 0, 3}, 1, 10, 14, 20, 24},   // half over the edge: cut at the map's side
        {{30, 0, 0}, 1, 0, 0, 0, 0},         // wholly outside
        {{0, 0, 0}, 50, 200, 200, 200, 200}, // larger than the map: all of it
    };
    for (const Case& c : cases) {
        app::TexelRect r = app::texels_under(vp, 200, c.centre, c.radius);
        SCOPED_TRACE(c.centre.x);
        EXPECT_EQ(r.empty(), c.max_w == 0);
        if (r.empty()) continue;
        EXPECT_GE(r.x1 - r.x0, c.min_w);
        EXPECT_LE(r.x1 - r.x0, c.max_w);
        EXPECT_GE(r.y1 - r.y0, c.min_h);
        EXPECT_LE(r.y1 - r.y0, c.max_h);
        EXPECT_GE(std::min(r.x0, r.y0), 0);
        EXPECT_LE(std::max(r.x1, r.y1), 200);
    }
    // Joined, the rectangle holds both; joined with nothing, it is itself.
    app::TexelRect a{10, 10, 20, 20}, b{50, 5, 60, 15};
    app::TexelRect u = a | b;
    EXPECT_EQ(u.x0, 10);
    EXPECT_EQ(u.y0, 5);
    EXPECT_EQ(u.x1, 60);
    EXPECT_EQ(u.y1, 20);
    EXPECT_EQ((app::TexelRect{} | a).x1, 20);
}

}  // namespace
