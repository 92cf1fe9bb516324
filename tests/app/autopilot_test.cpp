#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "app/autopilot.h"
#include "engine/physics/collider.h"
#include "engine/testing/harness.h"

namespace {

using engine::Vec3;

// A car that obeys the four inputs like a simple bicycle model; no physics needed.
class FakeCar : public engine::Behaviour {
public:
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    float v = 0;  // m/s along forward
    float yaw = 0;  // degrees
    void update() override {
        float dt = delta_time();
        if (throttle > 0) v += 5 * throttle * dt;
        if (brake > 0) {
            if (v > 0.1f)
                v = std::max(0.0f, v - 8 * brake * dt);
            else
                v = std::max(-4.0f, v - 3 * brake * dt);
        }
        if (handbrake > 0) v = std::abs(v) < 10 * handbrake * dt ? 0 : v - std::copysign(10 * handbrake * dt, v);
        v *= 1 - 0.1f * dt;
        float angle = steer * 30 * 3.14159f / 180;
        yaw += v / 3.0f * std::tan(angle) * dt * 57.2958f;
        transform().set_rotation(engine::euler_to_quat(Vec3(0, yaw, 0)));
        transform().translate(transform().forward() * v * dt);
    }
};

app::VehicleFinder finder_for(engine::Ref<FakeCar> car) {
    return [car](engine::World&) -> std::optional<app::VehicleInputs> {
        FakeCar* c = car.get();
        if (!c) return std::nullopt;
        app::VehicleInputs in;
        in.object = &c->scene_object();
        in.throttle = &c->throttle;
        in.brake = &c->brake;
        in.steer = &c->steer;
        in.handbrake = &c->handbrake;
        in.speed_kmh = std::abs(c->v) * 3.6f;
        in.forward_kmh = c->v * 3.6f;
        return in;
    };
}

struct Rig {
    engine::testing::Harness h;
    FakeCar* car;
    engine::BoxCollider* marker;
    app::ZoneAutopilot pilot;
    Rig() : car(&h.object("Car", nullptr, "Player").add_component<FakeCar>()), marker(nullptr), pilot(finder_for(car)) {
        // A wheel marker: the car's own trigger, never a target.
        auto& m = h.object("WFL", &car->scene_object(), "WFL");
        m.transform().set_local_position(Vec3(-1, 0, 1.5f));
        marker = &m.add_component<engine::BoxCollider>();
        marker->is_trigger = true;
    }
    engine::BoxCollider& zone(const std::string& name, Vec3 pos, Vec3 size, const std::string& tag = {}) {
        auto& o = h.object(name, nullptr, tag);
        o.transform().set_position(pos);
        auto& c = o.add_component<engine::BoxCollider>();
        c.is_trigger = true;
        c.size = size;
        return c;
    }
    // Steps with the autopilot until `done` or the time runs out; returns seconds used.
    template <class F>
    float drive_until(F done, float max_seconds) {
        float t = 0;
        while (t < max_seconds && !done()) {
            pilot.update(h.world(), 1.0 / 60);
            h.step();
            t += 1.0f / 60;
        }
        return t;
    }
    Vec3 car_pos() const { return car->transform().position(); }
    bool markers_inside(const engine::Collider& zone) const {
        for (engine::SceneObject* m : car->scene_object().children())
            if (!app::ZoneAutopilot::contains(zone, m->transform().position())) return false;
        return true;
    }
};

TEST(ZoneAutopilot, DrivesIntoTheNearestZoneAndStopsThere) {
    Rig r;
    auto& far = r.zone("Far", Vec3(-30, 0, 60), Vec3(5, 3, 7));
    auto& near = r.zone("Near", Vec3(12, 0, 25), Vec3(5, 3, 7));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 40);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(near));
    EXPECT_FALSE(app::ZoneAutopilot::contains(far, r.car_pos()));
    EXPECT_LT(std::abs(r.car->v), 1.0f);
    // Then it takes the next one.
    r.drive_until([&] { return r.pilot.zones_reached() >= 2; }, 60);
    EXPECT_EQ(r.pilot.zones_reached(), 2);
    EXPECT_TRUE(r.markers_inside(far));
}

TEST(ZoneAutopilot, ParksWithEveryWheelMarkerInside) {
    Rig r;
    // The other three markers: a long vehicle whose rear wheels sit 4 m behind its origin.
    for (auto [tag, x, z] : {std::tuple{"WFR", 1.0f, 1.5f}, std::tuple{"WRL", -1.0f, -4.0f}, std::tuple{"WRR", 1.0f, -4.0f}}) {
        auto& m = r.h.object(tag, &r.car->scene_object(), tag);
        m.transform().set_local_position(Vec3(x, 0, z));
        m.add_component<engine::BoxCollider>().is_trigger = true;
    }
    auto& zone = r.zone("Bay", Vec3(0, 0, 30), Vec3(4, 3, 8));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 40);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(zone));
}

TEST(ZoneAutopilot, BacksIntoAZoneJustBehind) {
    Rig r;
    auto& behind = r.zone("Behind", Vec3(0, 0, -8), Vec3(5, 3, 6));
    r.drive_until([&] { return r.pilot.zones_reached() >= 1; }, 20);
    ASSERT_EQ(r.pilot.zones_reached(), 1);
    EXPECT_TRUE(r.markers_inside(behind));
}

TEST(ZoneAutopilot, NeverTargetsFailZonesOwnTriggersOrInactiveZones) {
    Rig r;
    r.zone("Fail", Vec3(0, 0, 5), Vec3(4, 3, 4), "Fail");
    r.zone("Fail2", Vec3(0, 0, 6), Vec3(4, 3, 4), "Fail2");
    auto& hidden = r.zone("Hidden", Vec3(0, 0, 7), Vec3(4, 3, 4));
    hidden.scene_object().set_active(false);
    auto& off = r.zone("Off", Vec3(0, 0, 8), Vec3(4, 3, 4));
    off.enabled = false;
    auto& solid = r.h.object("Wall").add_component<engine::BoxCollider>();
    solid.transform().set_position(Vec3(0, 0, 9));
    auto& goal = r.zone("Goal", Vec3(0, 0, 40), Vec3(4, 3, 6));
    r.pilot.update(r.h.world(), 1.0 / 60);
    EXPECT_EQ(r.pilot.target(), &goal);
    EXPECT_NE(r.pilot.status().find("Goal"), std::string::npos);
}

TEST(ZoneAutopilot, WithoutAVehicleItWritesNothingAndSaysSo) {
    engine::testing::Harness h;
    app::ZoneAutopilot pilot([](engine::World&) { return std::optional<app::VehicleInputs>(); });
    pilot.update(h.world(), 1.0 / 60);
    EXPECT_EQ(pilot.target(), nullptr);
    EXPECT_NE(pilot.status().find("no"), std::string::npos);
}

TEST(ZoneAutopilot, HoldsStillWhenNoZoneIsLeft) {
    Rig r;
    r.car->v = 5;
    r.drive_until([&] { return false; }, 3);
    EXPECT_EQ(r.pilot.target(), nullptr);
    EXPECT_LT(std::abs(r.car->v), 0.5f);
    EXPECT_EQ(r.car->throttle, 0);
}

TEST(ZoneAutopilot, ContainsFollowsPoseScaleAndShape) {
    engine::testing::Harness h;
    auto& o = h.object("Z");
    o.transform().set_position(Vec3(10, 0, 0));
    o.transform().set_euler_angles(Vec3(0, 90, 0));
    o.transform().set_local_scale(Vec3(2, 1, 1));
    auto& box = o.add_component<engine::BoxCollider>();
    box.size = Vec3(2, 2, 6);  // world: 4 wide along the object's x (now world -z), 6 long along world x
    auto& sphere = o.add_component<engine::SphereCollider>();
    sphere.radius = 1;
    sphere.center = Vec3(0, 0, 10);  // local z -> world +x, 10 units away
    auto& cap = o.add_component<engine::CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 4;
    cap.direction = 1;
    struct Case {
        const engine::Collider* c;
        Vec3 p;
        bool inside;
    };
    const Case cases[] = {
        {&box, Vec3(10, 0, 0), true},     {&box, Vec3(12.9f, 0, 0), true}, {&box, Vec3(13.1f, 0, 0), false},
        {&box, Vec3(10, 0, 1.9f), true},  {&box, Vec3(10, 0, 2.1f), false}, {&box, Vec3(10, 1.1f, 0), false},
        {&sphere, Vec3(20, 0, 0), true},  {&sphere, Vec3(21.9f, 0, 0), true}, {&sphere, Vec3(22.2f, 0, 0), false},
        {&cap, Vec3(10, 1.9f, 0), true},  {&cap, Vec3(10, 2.1f, 0), false}, {&cap, Vec3(10, 0, 0.9f), true},
        {&cap, Vec3(10, 0, 1.1f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::ZoneAutopilot::contains(*c.c, c.p), c.inside)
            << c.c->type_name() << " at " << c.p.x << "," << c.p.y << "," << c.p.z;
}

}  // namespace
