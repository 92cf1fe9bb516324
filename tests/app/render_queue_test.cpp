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

// Ground, roads and markings draw after what stands on them, the highest first, so
// the pixels hidden under trucks and kerbs fail the depth test instead of being shaded.
TEST(MakeBatches, FloorsGoLastHighestFirst) {
    engine::Material ground, road, line, truck;
    Vec3 eye(0, 3, 0);
    auto flat = [](Vec3 p, Vec3 size) { return glm::scale(glm::translate(Mat4(1), p), size); };
    std::vector<app::DrawItem> items = {
        app::make_item(MeshKind::Plane, &ground, flat({0, 0, 0}, {500, 1, 500}), eye),
        app::make_item(MeshKind::Box, &road, flat({0, 0.01f, 20}, {8, 0.02f, 200}), eye),
        app::make_item(MeshKind::Box, &line, flat({0, 0.03f, 12}, {4, 0.02f, 0.1f}), eye),  // a bay line
        app::make_item(MeshKind::Box, &truck, at({0, 1.5f, 40}, 3), eye),
    };
    EXPECT_TRUE(items[0].floor);
    EXPECT_TRUE(items[1].floor);
    EXPECT_FALSE(items[3].floor);
    auto batches = app::make_batches(items);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].material, &truck);  // the farthest, but it stands
    EXPECT_EQ(batches[1].material, &line);
    EXPECT_EQ(batches[2].material, &road);
    EXPECT_EQ(batches[3].material, &ground);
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

}  // namespace
