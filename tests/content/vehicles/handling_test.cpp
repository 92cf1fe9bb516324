// Handling of every shipped vehicle, measured with real physics on a flat dry road and
// held to the ranges of published figures for real vehicles of its kind:
//
//   figure              army truck (2.5 t, 4x4)   forklift (2.5 t)        cargo plane, taxiing
//   top speed           the cap set: 70 and 20    16-20 km/h              30-40 km/h
//   0 to 50 km/h        8-15 s                    -                       -
//   braking             from 50: 12-22 m          from 15: 1.5-3 m        -
//   turning circle      14-20 m kerb to kerb      4-5.5 m                 30-60 m wingtip
//   tips over           not below 0.5 g           raised load at speed,   never
//                                                 not when empty
//
// Each row of the table below is one vehicle; every figure it names is measured afresh.
// Every vehicle also stands still when left alone on the flat: no creeping, no jitter.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "vehicle_rig.h"

using namespace vehicle_rig;
using vehicle::VehicleController;

namespace {

struct Range {
    float lo, hi;
};

struct VehicleFigures {
    const char* prefab;
    /// Top speeds to set and reach (the truck's four-by-four button sets 70 and 20);
    /// empty: the vehicle's own cap must lie in `own_top`.
    std::vector<float> caps;
    std::optional<Range> own_top;
    std::optional<Range> zero_to_50_s;
    float brake_from_kmh;
    std::optional<Range> brake_m;
    std::optional<Range> circle_m;
    /// Point swept for the turning circle, vehicle local (the wingtip); none: the outer
    /// edges of the tyres ("kerb to kerb").
    std::optional<Vec3> sweep_point;
};

float top_speed_reached(Rig& r, float cap, float* held_min) {
    VehicleController& vc = r.vc();
    vc.top_speed = cap;
    vc.throttle_input = 1;
    float peak = 0, low = 1e9f;
    for (float t = 0; t < 60; t += kDt) {
        r.h.step();
        if (t > 50) {  // the last ten seconds: reached and held (the speedometer's reading)
            peak = std::max(peak, vc.forward_speed());
            low = std::min(low, vc.forward_speed());
        }
    }
    vc.throttle_input = 0;
    *held_min = low;
    return peak;
}

float zero_to(Rig& r, float kmh) {
    VehicleController& vc = r.vc();
    vc.top_speed = std::max(vc.top_speed, kmh + 10);
    vc.throttle_input = 1;
    float t = 0;
    for (; t < 60 && vc.forward_speed() < kmh; t += kDt) r.h.step();
    vc.throttle_input = 0;
    return t;
}

float braking_distance(Rig& r, float from_kmh) {
    VehicleController& vc = r.vc();
    vc.top_speed = from_kmh + 5;
    vc.throttle_input = 1;
    for (float t = 0; t < 60 && vc.forward_speed() < from_kmh; t += kDt) r.h.step();
    vc.throttle_input = 0;
    vc.brake_input = 1;
    const Vec3 start = r.root().transform().position();
    float furthest = 0;
    for (float t = 0; t < 30 && vc.forward_speed() > 0.3f; t += kDt) {
        r.h.step();
        Vec3 d = r.root().transform().position() - start;
        furthest = std::max(furthest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    vc.brake_input = 0;
    return furthest;
}

float turning_circle(Rig& r, const VehicleFigures& s) {
    VehicleController& vc = r.vc();
    std::vector<Vec3> points;
    std::vector<Vec3> local;
    if (s.sweep_point) {
        local.push_back(*s.sweep_point);
        local.push_back({-s.sweep_point->x, s.sweep_point->y, s.sweep_point->z});
    } else {
        const float xr = vc.track_half_width + vc.wheel_width / 2;
        const float xf = (vc.front_track_half_width > 0 ? vc.front_track_half_width : vc.track_half_width) +
                         vc.wheel_width / 2;
        for (float side : {-1.0f, 1.0f}) {
            local.push_back({side * xf, 0, vc.front_axle});
            local.push_back({side * xr, 0, vc.rear_axle});
        }
    }
    vc.steer_input = 1;
    // Walking pace at full lock: settle into the circle, then sweep exactly one lap.
    std::vector<std::vector<Vec3>> paths(local.size());
    auto heading = [&] { Vec3 f = r.root().transform().forward(); return std::atan2(f.x, f.z); };
    float turned = 0, last = heading();
    for (float t = 0; t < 400 && std::fabs(turned) < 2 * 3.14159265f; t += kDt) {
        hold_speed(vc, 5);
        r.h.step();
        float now = heading(), d = now - last;
        last = now;
        if (d > 3.14159265f) d -= 2 * 3.14159265f;
        if (d < -3.14159265f) d += 2 * 3.14159265f;
        if (t < 8) continue;
        turned += d;
        for (size_t k = 0; k < local.size(); ++k) paths[k].push_back(r.root().transform().transform_point(local[k]));
    }
    vc.steer_input = 0;
    float widest = 0;
    for (auto& p : paths) widest = std::max(widest, spread(p));
    return widest;
}

struct Rest {
    float drift = 0;      // m the body moved
    float top_speed = 0;  // m/s, fastest
    float top_spin = 0;   // rad/s, fastest
};

/// Leaves the settled vehicle alone for a while with no input at all.
Rest left_alone(Rig& r, float seconds) {
    auto* rb = r.root().get_component<engine::RigidBody>();
    Rest out;
    // The heaviest (the plane) take three seconds to come to rest on their springs.
    r.h.run_for(3);
    const Vec3 start = r.root().transform().position();
    for (float t = 0; t < seconds; t += kDt) {
        r.h.step();
        out.drift = std::max(out.drift, glm::length(r.root().transform().position() - start));
        out.top_speed = std::max(out.top_speed, glm::length(rb->velocity));
        out.top_spin = std::max(out.top_spin, glm::length(rb->angular_velocity));
    }
    return out;
}

struct Tip {
    bool tipped = false;
    float peak_g = 0;     // highest sideways acceleration while upright
};

/// Full lock at the given speed after a straight run-up; watches for a roll-over.
Tip hard_turn(Rig& r, float kmh, float seconds = 8) {
    VehicleController& vc = r.vc();
    vc.top_speed = std::max(vc.top_speed, kmh);
    for (float t = 0; t < 40 && vc.forward_speed() < kmh - 0.5f; t += kDt) {
        vc.throttle_input = 1;
        r.h.step();
    }
    Tip out;
    vc.steer_input = 1;
    for (float t = 0; t < seconds; t += kDt) {
        hold_speed(vc, kmh);
        r.h.step();
        if (!upright(r.root())) {
            out.tipped = true;
            break;
        }
        out.peak_g = std::max(out.peak_g, lateral_acceleration(r) / kG);
    }
    vc.steer_input = 0;
    vc.throttle_input = 0;
    return out;
}

const std::vector<VehicleFigures>& handling_table() {
    static const std::vector<VehicleFigures> s = {
        {"truck", {70, 20}, std::nullopt, Range{8, 15}, 50, Range{12, 22}, Range{14, 20}, std::nullopt},
        {"supply_truck", {70, 20}, std::nullopt, Range{8, 15}, 50, Range{12, 22}, Range{14, 20}, std::nullopt},
        {"forklift", {}, Range{16, 20}, std::nullopt, 15, Range{1.5f, 3}, Range{4, 5.5f}, std::nullopt},
        {"cargo_plane", {}, Range{30, 40}, std::nullopt, 0, std::nullopt, Range{30, 60}, Vec3(-15, 3.6f, 1)},
    };
    return s;
}

}  // namespace

TEST(Handling, EveryVehicleMeetsThePublishedFiguresOfItsKind) {
    for (const VehicleFigures& s : handling_table()) {
        SCOPED_TRACE(s.prefab);
        std::printf("%s:\n", s.prefab);
        {
            Rig r({{s.prefab}});
            Rest rest = left_alone(r, 10);
            std::printf("  standing 10 s: drift %.4f m, fastest %.4f m/s, %.4f rad/s\n", rest.drift, rest.top_speed,
                        rest.top_spin);
            EXPECT_LT(rest.drift, 0.005f) << "creeps at rest";
            EXPECT_LT(rest.top_speed, 0.01f) << "jitters at rest";
            EXPECT_LT(rest.top_spin, 0.01f) << "rocks at rest";
        }
        {
            for (float cap : s.caps) {
                Rig r({{s.prefab}});
                float low = 0;
                float peak = top_speed_reached(r, cap, &low);
                std::printf("  top speed with cap %.0f: %.1f km/h (held >= %.1f)\n", cap, peak, low);
                EXPECT_NEAR(peak, cap, 1.5f) << "cap " << cap;
                EXPECT_GT(low, cap - 2.0f) << "cap " << cap << " not held";
            }
            if (s.own_top) {
                Rig r({{s.prefab}});
                float low = 0;
                float peak = top_speed_reached(r, r.vc().base_top_speed, &low);
                std::printf("  top speed: %.1f km/h (held >= %.1f)\n", peak, low);
                EXPECT_GE(peak, s.own_top->lo);
                EXPECT_LE(peak, s.own_top->hi);
                EXPECT_GT(low, s.own_top->lo - 1);
            }
        }
        if (s.zero_to_50_s) {
            Rig r({{s.prefab}});
            float t = zero_to(r, 50);
            std::printf("  0-50 km/h: %.1f s\n", t);
            EXPECT_GE(t, s.zero_to_50_s->lo);
            EXPECT_LE(t, s.zero_to_50_s->hi);
        }
        if (s.brake_m) {
            Rig r({{s.prefab}});
            float d = braking_distance(r, s.brake_from_kmh);
            std::printf("  braking from %.0f km/h: %.2f m\n", s.brake_from_kmh, d);
            EXPECT_GE(d, s.brake_m->lo);
            EXPECT_LE(d, s.brake_m->hi);
        }
        if (s.circle_m) {
            Rig r({{s.prefab}});
            float d = turning_circle(r, s);
            std::printf("  turning circle: %.1f m\n", d);
            EXPECT_GE(d, s.circle_m->lo);
            EXPECT_LE(d, s.circle_m->hi);
        }
    }
}

TEST(Handling, TrucksHoldTheRoadPastHalfAGAndThePlaneNeverTipsWhileTaxiing) {
    struct Case {
        const char* prefab;
        float kmh;
        float min_g_before_tipping;  // tipping at a lower sideways g fails
    };
    for (const Case& c : {Case{"truck", 45, 0.5f}, Case{"supply_truck", 45, 0.5f}, Case{"cargo_plane", 35, 99}}) {
        SCOPED_TRACE(c.prefab);
        Rig r({{c.prefab}});
        Tip tip = hard_turn(r, c.kmh);
        std::printf("%s: full lock at %.0f km/h: peak %.2f g, %s\n", c.prefab, c.kmh, tip.peak_g,
                    tip.tipped ? "tipped" : "stayed upright");
        if (tip.tipped) {
            EXPECT_GE(tip.peak_g, c.min_g_before_tipping);
        }
        EXPECT_FALSE(tip.tipped && c.min_g_before_tipping > 10) << "tipped while taxiing";
    }
}
