/*
 * Works out, frame by frame, the pedals, steering and fork movement that bring a forklift to a
 * pallet and the pallet to a zone. drive() is a state machine: step_ picks the branch, and go()
 * changes it and clears the step's clocks and path. The two long legs follow a path from
 * plan_to(); the short straight ones creep along line_point_ and line_dir_, which the long leg
 * before them chose. A load that is gone, or has slid on the tines, sends the job back to ToLoad.
 * Ground positions are vec2 values that hold world z in y.
 */
#include "app/pallet_job.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/planning/scene_view.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace app {

namespace {

// Speed wanted on the straight steps: creep() pushes below it, rolls freely up to 1.5 km/h above
// it and slows the vehicle beyond that.
constexpr float kCreepKmh = 2.0f;
constexpr float kCarryHeight = 0.45f;  // m of lift while carrying: clear of the bays, low enough not to tip
// Out and Back also reverse over this distance before they end.
constexpr float kLeadIn = 3.5f;       // m of straight line before the tines go in

glm::vec2 ground(engine::Vec3 p) { return {p.x, p.z}; }

glm::vec2 centre_of_markers(const engine::SceneObject& o) {
    std::vector<engine::Vec3> m;
    wheel_marker_points(o, m);
    glm::vec2 c(0);
    for (auto& p : m) c += ground(p);
    // Without markers the object's own position stands in, which also avoids dividing by zero.
    return m.empty() ? ground(o.transform().position()) : c / static_cast<float>(m.size());
}

// Half the load's depth along its own z (its markers stand 5 cm in from the edges).
float half_depth_of(const engine::SceneObject& o) {
    std::vector<engine::Vec3> m;
    wheel_marker_points(o, m);
    float d = 0;
    // Measured in the load's own frame, so its heading does not matter. Markers at z = -0.45 and
    // 0.45 give 0.45, returned as 0.50.
    for (auto& p : m) d = std::max(d, std::abs(o.transform().inverse_transform_point(p).z));
    return d + 0.05f;
}

bool inside_zone(const engine::Collider& zone, const engine::SceneObject& load) {
    std::vector<engine::Vec3> m;
    wheel_marker_points(load, m);
    // The count matters because all_of is true for an empty list: an object without markers would
    // otherwise count as inside.
    return m.size() == 4 &&
           std::all_of(m.begin(), m.end(), [&](engine::Vec3 p) { return ZoneAutopilot::contains(zone, p); });
}

// Radians from +z towards +x: (0, 1) gives 0 and (1, 0) gives 1.57.
float heading_of(glm::vec2 d) { return std::atan2(d.x, d.y); }

// Steering that brings `point` (carried ahead of the vehicle) onto the line through
// `line_point` along `dir` and the heading along it: aim to rejoin the line 1.5 m on.
float steer_point_onto(const planning::Pose& now, glm::vec2 point, glm::vec2 line_point, glm::vec2 dir, float max_steer) {
    glm::vec2 right_of_line(dir.y, -dir.x);
    float off = glm::dot(point - line_point, right_of_line);  // + : right of the line
    // The further off, the steeper the way back: 1.5 m to the right asks for a heading 45 degrees
    // to the left of dir, and 0 m for dir itself.
    float want = std::atan2(dir.x, dir.y) - std::atan2(off, 1.5f);
    float error = planning::heading_error(want, now.heading);  // + : turn right
    // Each degree of heading error asks for 1.5 degrees of wheel angle, given as a share of the
    // largest. An error of 0.1 rad is 5.7 degrees, so 8.6 at the wheels, or 0.21 when max_steer is
    // 40. The floor of 1 prevents a division by zero.
    return std::clamp(error * 57.29578f * 1.5f / std::max(1.0f, max_steer), -1.0f, 1.0f);
}

// Tests the vehicle standing at p, not the way there.
bool pose_is_free(const planning::VehicleShape& shape, const planning::Pose& p, const std::vector<planning::Box2>& obstacles) {
    planning::Box2 fp = shape.footprint(p, 0.1f);
    return std::none_of(obstacles.begin(), obstacles.end(), [&](const planning::Box2& b) { return fp.overlaps(b); });
}

}  // namespace

bool PalletJob::wants_load(const engine::Collider& zone, const VehicleInputs& v) {
    return v.lift && v.object && too_small_for(zone, *v.object);
}

bool PalletJob::too_small_for(const engine::Collider& zone, const engine::SceneObject& vehicle) {
    planning::Box2 area;
    // A zone without a footprint, or a vehicle without exactly four markers, gives false: the zone
    // is then not taken for one that wants a load.
    if (!planning::footprint_of(zone, area)) return false;
    std::vector<engine::Vec3> m;
    wheel_marker_points(vehicle, m);
    if (m.size() != 4) return false;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (auto& p : m) {
        // Spans are taken in the vehicle's frame, so its present heading does not stretch them.
        engine::Vec3 l = vehicle.transform().inverse_transform_point(p);
        lo = glm::min(lo, glm::vec2(l.x, l.z));
        hi = glm::max(hi, glm::vec2(l.x, l.z));
    }
    glm::vec2 span = hi - lo, room = area.half * 2.0f;
    // Tried both ways round. Wheels spanning 1.2 by 1.9 m fit a 2.0 by 1.5 zone after a quarter
    // turn (1.9 < 2.0 and 1.2 < 1.5); in a 1.5 by 1.5 zone neither way works, as 1.9 is too long.
    bool fits = (span.x < room.x && span.y < room.y) || (span.y < room.x && span.x < room.y);
    // Square on, the wheels fit; turned, a rectangle needs more room, never less.
    return !fits;
}

engine::SceneObject* PalletJob::nearest_load(engine::World& world, engine::Vec3 from,
                                             const std::vector<engine::Ref<engine::Collider>>& done) {
    engine::SceneObject* best = nullptr;
    float best_d = 1e30f;
    for (engine::RigidBody* rb : world.live<engine::RigidBody>()) {
        engine::SceneObject& o = rb->scene_object();
        if (rb->is_kinematic || !o.active_in_hierarchy() || is_vehicle(o)) continue;
        std::vector<engine::Vec3> m;
        wheel_marker_points(o, m);
        if (m.size() != 4) continue;
        // A load standing in a finished zone is skipped, or it would be fetched out again. Entries
        // whose zone no longer exists are passed over.
        bool delivered = std::any_of(done.begin(), done.end(), [&](const engine::Ref<engine::Collider>& z) {
            return z.get() && inside_zone(*z, o);
        });
        if (delivered) continue;
        float d = glm::length(ground(o.transform().position()) - ground(from));
        // Straight-line distance on the ground; at a tie the body found earlier stays.
        if (d < best_d) best_d = d, best = &o;
    }
    return best;
}

// still_for_ is not touched here: with load_ empty, the next drive() passes through go(), which
// clears it.
void PalletJob::reset() {
    step_ = Step::ToLoad;
    load_.reset();
    zone_.reset();
    follower_.clear();
    planned_ = false;
    replan_in_ = 0;
    timer_ = 0;
}

// A zero replan_in_ lets a driving step plan in its first frame. The line and carried_at_ must
// survive the change: In, Lift and Out work along the line ToLoad chose, and Set, Lower and Back
// along the one from ToZone.
void PalletJob::go(Step s) {
    step_ = s;
    planned_ = false;
    replan_in_ = 0;
    timer_ = 0;
    still_for_ = 0;
    follower_.clear();
}

const char* PalletJob::step_name() const {
    switch (step_) {
        case Step::ToLoad: return "to the pallet";
        case Step::In: return "tines in";
        case Step::Lift: return "lifting";
        case Step::Out: return "backing out";
        case Step::ToZone: return "carrying";
        case Step::Set: return "setting down";
        case Step::Lower: return "lowering";
        case Step::Back: return "backing away";
        case Step::Wait: return "waiting";
    }
    return "";
}

bool PalletJob::plan_to(engine::World& world, const VehicleInputs& v, planning::Pose target, float tolerance) {
    planning::VehicleShape shape = planning::shape_of(*v.object, v.max_steer_degrees);
    // The axle that does not steer: the vehicle turns about a point on its extension, so turns are
    // reckoned from it.
    const float fixed = v.rear_steer ? v.front_axle : v.rear_axle;
    // Steering beyond 45 degrees is left out of the radius, so the plan does not count on the
    // tightest turns.
    shape.turn_radius = planning::turn_radius_of(v.front_axle - v.rear_axle, fixed, std::min(v.max_steer_degrees, 45.0f));
    planning::Goal goal;
    goal.area = {{target.x, target.z}, {0.2f + tolerance, 0.5f + tolerance}, target.heading};
    goal.park = false;
    goal.margin = 0;
    goal.heading = target.heading;
    // A tolerance of 0.4 widens the heading slack from 0.08 to 0.20 rad, and the goal area's 0.2
    // and 0.5 to 0.6 and 0.9.
    goal.heading_tolerance = 0.08f + tolerance * 0.3f;
    planning::PlanOptions opt;
    opt.clearance = 0.2f;
    opt.max_expansions = 60000;
    opt.step = 0.6f;
    opt.cell = 0.3f;
    opt.curve_to_goal = true;
    planning::Plan plan = planning::plan_manoeuvre(planning::pose_of(v.object->transform()), goal,
                                                   planning::obstacles_for(world, *v.object), shape, opt);
    // On failure follower_ keeps whatever it held before.
    if (!plan.found) return false;
    follower_.set_plan(std::move(plan));
    return true;
}

planning::DriveInputs PalletJob::creep(const planning::Pose& now, float forward_kmh, glm::vec2 line_point, glm::vec2 dir,
                                       float fixed_axle, float wheelbase, float max_steer, int direction) const {
    planning::DriveInputs in;
    glm::vec2 f = planning::forward_of(now.heading), right = planning::forward_of(now.heading + 1.5707963f);
    glm::vec2 axle = glm::vec2(now.x, now.z) + f * fixed_axle;
    glm::vec2 on_line = line_point + dir * glm::dot(axle - line_point, dir);
    glm::vec2 to = on_line + dir * (1.2f * static_cast<float>(direction)) - axle;
    float lx = glm::dot(to, right), lz = glm::dot(to, f);
    // Curvature of the circle that leaves the axle along the heading and meets the aim point; it
    // serves forward and reverse alike. Parallel to the line and 0.3 m left of it, lx = 0.3 and lz
    // = 1.2, so 0.6 / 1.53 = 0.39 per metre; a 1.5 m wheelbase then needs about 30 degrees. The
    // floor of 0.25 keeps a very near aim point from blowing the value up.
    float curvature = 2.0f * lx / std::max(0.25f, lx * lx + lz * lz);
    float delta = std::atan(curvature * wheelbase) * 57.29578f;
    in.steer = std::clamp(delta / std::max(1.0f, max_steer), -1.0f, 1.0f);
    // Signed so that positive means moving the wanted way, whichever that is.
    float v = forward_kmh * static_cast<float>(direction);
    if (v < -0.5f) {
        // Still rolling the other way: stop first.
        if (direction > 0) in.throttle = 0.5f;
        else in.brake = 1;
        return in;
    }
    float push = v < kCreepKmh ? 0.45f : 0.0f;
    // In reverse the pedals swap roles: the brake drives backwards and the throttle slows the
    // vehicle.
    if (direction > 0) in.throttle = push, in.brake = v > kCreepKmh + 1.5f ? 0.4f : 0.0f;
    else in.brake = push, in.throttle = v > kCreepKmh + 1.5f ? 0.3f : 0.0f;
    return in;
}

// v.object must be set. When the result is false, out and lift are left as the caller had them.
bool PalletJob::drive(engine::World& world, const VehicleInputs& v, engine::Collider& zone,
                      const std::vector<engine::Ref<engine::Collider>>& done, float dt, planning::DriveInputs& out,
                      float& lift) {
    engine::SceneObject& car = *v.object;
    const planning::Pose now = planning::pose_of(car.transform());
    const glm::vec2 here(now.x, now.z), fwd = planning::forward_of(now.heading);
    const float wheelbase = v.front_axle - v.rear_axle, fixed = v.rear_steer ? v.front_axle : v.rear_axle;
    timer_ += dt;
    // Seconds at a near standstill, used with timer_ to notice a vehicle that is pushing against
    // something.
    still_for_ = std::abs(v.forward_kmh) < 0.3f ? still_for_ + dt : 0;
    if (zone_.get() != &zone) {
        zone_ = &zone;
        // A new zone restarts the job only out of Wait; in the other steps the work under way goes
        // on.
        if (step_ == Step::Wait) go(Step::ToLoad);
    }
    if (!load_ || !load_->active_in_hierarchy()) {
        load_ = nearest_load(world, car.transform().position(), done);
        go(Step::ToLoad);
        if (!load_) return false;
    }
    engine::SceneObject& load = *load_;
    const glm::vec2 lc = centre_of_markers(load);
    // Distance from the vehicle's origin to the load's centre once the tines are in, with the
    // load's near edge 7 cm beyond fork_z. With fork_z 1.0 and a half depth of 0.5 it is 1.57 m.
    const float reach = v.fork_z + 0.07f + half_depth_of(load);
    auto hold = [&](float lift_now) {
        out = {};
        // Gently: a lifted pallet slides off under a hard stop.
        const bool moving = std::abs(v.forward_kmh) > 0.5f;
        // The handbrake waits until the speed is within 0.5 km/h; above that the pedal against the
        // motion slows the vehicle.
        out.handbrake = moving ? 0.0f : 1.0f;
        if (v.forward_kmh > 0.5f) out.brake = 0.3f;
        else if (v.forward_kmh < -0.5f) out.throttle = 0.3f;
        lift = lift_now;
    };
    auto follow = [&]() {
        planning::FollowSettings fs;
        fs.max_steer_degrees = v.max_steer_degrees;
        fs.wheelbase = wheelbase;
        fs.fixed_axle = fixed;
        const bool loaded = step_ == Step::ToZone;
        fs.cruise_kmh = loaded ? 6.0f : 10.0f;
        fs.reverse_kmh = loaded ? 3.0f : 5.0f;
        fs.lookahead = 2.5f;
        out = follower_.drive(now, v.forward_kmh, fs);
        // Loaded, never a hard stop: the pallet would slide off the tines.
        if (loaded) out.brake = std::min(out.brake, 0.3f), out.throttle = std::min(out.throttle, 0.6f);
    };
    // Off the tines (it slid off or fell): go and fetch it again.
    const glm::vec2 side = planning::forward_of(now.heading + 1.5707963f);
    // The load's place as seen from the vehicle: across, then along.
    const glm::vec2 on_tines(glm::dot(lc - here, side), glm::dot(lc - here, fwd));
    // Lift is left out because carried_at_ is recorded at its end, and Lower because the load is
    // being let go there.
    bool carrying = step_ == Step::Out || step_ == Step::ToZone || step_ == Step::Set;
    if (carrying && glm::length(on_tines - carried_at_) > 0.6f) go(Step::ToLoad);

    switch (step_) {
        case Step::ToLoad:
        case Step::ToZone: {
            const bool to_load = step_ == Step::ToLoad;
            // Lift is a direction: -1 down, 0 hold, 1 up. The tines go to the floor to enter a
            // pallet and are raised again if they sink while carrying.
            lift = to_load ? (v.fork_height > 0.01f ? -1.0f : 0.0f) : (v.fork_height < kCarryHeight ? 1.0f : 0.0f);
            replan_in_ -= dt;
            bool lost = follower_.active() && (follower_.off_path() > 1.5f || still_for_ > 3.0f);
            // A failed plan is tried again a second later, not every frame: the search is costly.
            if ((!planned_ || lost) && replan_in_ <= 0) {
                replan_in_ = 1.0f;
                // Without this a vehicle that stood too long would still count as lost when
                // replan_in_ runs out; the new plan gets three seconds to move it.
                still_for_ = 0;
                // The candidate lines: the load's own axis both ways, or the zone's four sides.
                glm::vec2 centre = to_load ? lc : ground(ZoneAutopilot::centre_of(zone));
                planning::Box2 area;
                float yaw = to_load ? planning::pose_of(load.transform()).heading
                                    : (planning::footprint_of(zone, area) ? area.yaw : 0.0f);
                planning::VehicleShape shape = planning::shape_of(car, v.max_steer_degrees);
                std::vector<planning::Box2> obstacles = planning::obstacles_for(world, car);
                float best = 1e30f;
                std::optional<glm::vec2> best_dir;
                // A load is tried at 0 and 180 degrees from its heading, a zone at all four
                // quarter turns.
                for (int k = 0; k < 4; k += to_load ? 2 : 1) {
                    glm::vec2 d = planning::forward_of(yaw + static_cast<float>(k) * 1.5707963f);
                    planning::Pose at{centre.x - d.x * reach, centre.y - d.y * reach, heading_of(d)};
                    planning::Pose pre{centre.x - d.x * (reach + kLeadIn), centre.y - d.y * (reach + kLeadIn), at.heading};
                    // Both ends of the straight run must be free: the pose with the load at the
                    // centre and the one 3.5 m before it.
                    if (!pose_is_free(shape, at, obstacles) || !pose_is_free(shape, pre, obstacles)) continue;
                    // Straight-line distance to the start of the run, not the length of the drive.
                    float cost = glm::length(glm::vec2(pre.x, pre.z) - here);
                    if (cost < best) best = cost, best_dir = d;
                }
                if (!best_dir) {
                    hold(lift);
                    return true;
                }
                glm::vec2 d = *best_dir;
                line_dir_ = d;
                line_point_ = centre;
                planning::Pose pre{centre.x - d.x * (reach + kLeadIn), centre.y - d.y * (reach + kLeadIn), heading_of(d)};
                lead_in_ = {pre.x, pre.z};
                // The looser goal is searched only when the exact one cannot be reached.
                planned_ = plan_to(world, v, pre, 0.0f) || plan_to(world, v, pre, 0.4f);
                if (!planned_) {
                    hold(lift);
                    return true;
                }
            }
            // Near enough where the line in begins (the plan's last shunt would only be a
            // short one): the straight creep lines up the rest.
            const bool there = glm::length(here - lead_in_) < 1.0f &&
                               std::abs(planning::heading_error(heading_of(line_dir_), now.heading)) < 0.3f;
            // Within 1 m and 0.3 rad (17 degrees) of the lead-in the path counts as done.
            if (follower_.finished() || there) {
                // On the way to a load, the point compared with the line is where its centre will
                // sit on the tines; when carrying, it is the load's real centre.
                glm::vec2 point = to_load ? here + fwd * reach : lc;
                float off = std::abs(glm::dot(point - line_point_, glm::vec2(line_dir_.y, -line_dir_.x)));
                if (off > 1.0f && replan_in_ <= 0) {
                    planned_ = false;  // well off the line: plan the approach again from here
                    replan_in_ = 1.0f;
                    hold(lift);
                    return true;
                }
                go(to_load ? Step::In : Step::Set);
                hold(lift);
                return true;
            }
            follow();
            return true;
        }
        case Step::In: {
            lift = v.fork_height > 0.01f ? -1.0f : 0.0f;
            // Signed distance along the line to the pose with the tines fully in: about -3.5 at
            // the lead-in, 0 when there.
            float s = glm::dot(here - (line_point_ - line_dir_ * reach), line_dir_);
            // Ends 3 cm short, or where the vehicle has stood for over a second because it cannot
            // go further.
            if (s >= -0.03f || (timer_ > 2.0f && still_for_ > 1.0f)) {
                go(Step::Lift);
                hold(0);
                return true;
            }
            out = creep(now, v.forward_kmh, line_point_ - line_dir_ * reach, line_dir_, fixed, wheelbase,
                        v.max_steer_degrees, 1);
            // Replaces the steering from creep(), whose pedals are kept: the point that has to
            // meet the line lies reach ahead, not at the axle.
            out.steer = steer_point_onto(now, here + fwd * reach, line_point_, line_dir_, v.max_steer_degrees);
            return true;
        }
        case Step::Lift:
            hold(1);
            if (v.fork_height >= kCarryHeight) {
                go(Step::Out);
                // Out measures its way back from here, and carried_at_ is the reference for
                // noticing that the load has slid.
                backed_from_ = here;
                carried_at_ = on_tines;
            }
            return true;
        case Step::Out:
        case Step::Back: {
            lift = step_ == Step::Back ? (v.fork_height > 0.01f ? -1.0f : 0.0f) : 0.0f;
            // line_dir_ points towards the load or zone, so reversing makes this negative; the
            // step ends at -3.5 m.
            if (glm::dot(here - backed_from_, line_dir_) <= -kLeadIn) {
                go(step_ == Step::Out ? Step::ToZone : Step::Wait);
                hold(lift);
                return true;
            }
            out = creep(now, v.forward_kmh, backed_from_, line_dir_, fixed, wheelbase, v.max_steer_degrees, -1);
            return true;
        }
        case Step::Set: {
            lift = v.fork_height < kCarryHeight ? 1.0f : 0.0f;
            // Steer the origin's line so that the load's own centre comes down on the zone's.
            glm::vec2 right = planning::forward_of(now.heading + 1.5707963f);
            float lateral = glm::dot(lc - here, right);
            // Negative while the load's centre is still short of the zone's.
            float along = glm::dot(lc - line_point_, line_dir_);
            // Pressed against something short of the middle: set it down here and look again.
            if (along >= -0.03f || (timer_ > 3.0f && still_for_ > 2.0f)) {
                go(Step::Lower);
                hold(lift);
                return true;
            }
            out = creep(now, v.forward_kmh, line_point_ - right * lateral, line_dir_, fixed, wheelbase,
                        v.max_steer_degrees, 1);
            // Steers by the load's own centre, so a pallet sitting off-centre on the tines still
            // comes down on the line.
            out.steer = steer_point_onto(now, lc, line_point_, line_dir_, v.max_steer_degrees);
            return true;
        }
        case Step::Lower:
            hold(v.fork_height > 0.005f ? -1.0f : 0.0f);
            // The half second holds the vehicle still even when the forks are already down.
            if (v.fork_height <= 0.005f && timer_ > 0.5f) {
                go(Step::Back);
                backed_from_ = here;
            }
            return true;
        case Step::Wait:
            // After five seconds a load with a marker outside the zone is fetched again; one that
            // is inside keeps the job waiting here.
            hold(0);
            // The zone takes its time; if it has not fired, the load is not in: again.
            if (timer_ > 5.0f && !inside_zone(zone, load)) go(Step::ToLoad);
            return true;
    }
    return true;
}

}  // namespace app
