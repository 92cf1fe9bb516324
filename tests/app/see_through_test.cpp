// What the chase camera sees through: cover over the vehicle while the camera looks
// down on it, and whatever stands on the line from the camera to the vehicle.

#include <gtest/gtest.h>

#include "app/see_through.h"

namespace {

using engine::Mat4;
using engine::MeshKind;
using engine::Vec3;

app::Aabb box(Vec3 centre, Vec3 size) { return {centre - size * 0.5f, centre + size * 0.5f}; }

TEST(SeeThrough, CoverOverheadAndWhatStandsBetweenCameraAndVehicle) {
    const Vec3 vehicle(0, 0, 0);
    const Vec3 behind(0, 4.7f, -9);  // the chase camera: behind and above
    struct Case {
        const char* what;
        app::Aabb bounds;
        Vec3 eye;
        bool see_through;
    } cases[] = {
        {"shed roof over the vehicle, camera above its underside", box({0, 4.5f, 2}, {16, 0.3f, 8}), behind, true},
        {"the same roof, camera below it", box({0, 4.5f, 2}, {16, 0.3f, 8}), Vec3(0, 3.5f, -9), false},
        {"canopy a few metres beside the vehicle", box({6, 4.5f, 0}, {8, 0.3f, 8}), behind, true},
        {"roof far from the vehicle", box({40, 4.5f, 0}, {16, 0.3f, 8}), behind, false},
        {"tall wall between camera and vehicle", box({0, 2, -5}, {8, 4, 0.6f}), behind, true},
        {"low wall the camera sees over", box({0, 1, -5}, {8, 2, 0.6f}), behind, false},
        {"wall beyond the vehicle", box({0, 1.5f, 6}, {8, 3, 0.6f}), behind, false},
        {"wall beside the line", box({6, 1.5f, -5}, {4, 3, 0.6f}), behind, false},
        {"parked truck beside the vehicle", box({4, 1.5f, 0}, {2.5f, 3, 7}), behind, false},
        {"the ground under it all", box({0, 0, 0}, {500, 0, 500}), behind, false},
        {"a road just over the ground", box({0, 0.01f, 0}, {8, 0.02f, 200}), behind, false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::hides_vehicle(c.bounds, c.eye, vehicle), c.see_through) << c.what;
    // Nonsense in, no see-through out.
    EXPECT_FALSE(app::hides_vehicle(box({0, 4.5f, 0}, {16, 0.3f, 8}), Vec3(NAN), vehicle));
}

TEST(SeeThrough, WorldBoundsFollowScaleAndTurn) {
    Mat4 m = glm::scale(glm::translate(Mat4(1), Vec3(10, 2, 0)), Vec3(4, 2, 1));
    app::Aabb b = app::world_bounds(MeshKind::Box, m);
    EXPECT_NEAR(b.min.x, 8, 1e-4f);
    EXPECT_NEAR(b.max.y, 3, 1e-4f);
    // Turned a quarter round the vertical, the long side lies along z.
    Mat4 turned = glm::rotate(glm::translate(Mat4(1), Vec3(0)), glm::radians(90.0f), Vec3(0, 1, 0)) *
                  glm::scale(Mat4(1), Vec3(4, 2, 1));
    b = app::world_bounds(MeshKind::Box, turned);
    EXPECT_NEAR(b.max.z - b.min.z, 4, 1e-3f);
    EXPECT_NEAR(b.max.x - b.min.x, 1, 1e-3f);
    // A plane has no height; a capsule is twice as tall as wide.
    EXPECT_FLOAT_EQ(app::world_bounds(MeshKind::Plane, Mat4(1)).max.y, 0);
    EXPECT_FLOAT_EQ(app::world_bounds(MeshKind::Capsule, Mat4(1)).max.y, 1);
}

}  // namespace
