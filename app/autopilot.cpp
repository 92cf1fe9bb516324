#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "app/pallet_job.h"
#include "app/planning/scene_view.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "game/objectives/Checkpoint.h"
#include "game/presentation/ChangeAnimation_Trigger.h"
#include "game/presentation/plsnetrigger.h"
#include "game/presentation/soldier_stoper.h"

namespace app {

namespace {

// Pushing this long without moving: held by something.
constexpr float kHeldSeconds = 1.5f;
/// Sine of the grade (about 2 degrees) on which a standing vehicle needs the handbrake.
constexpr float kGradeForHandbrake = 0.035f;

bool avoid_tag(const std::string& t) { return t == "Fail" || t == "Fail2" || t == "Human" || t == "obstacles"; }

bool is_inside_of(const engine::SceneObject& o, const engine::SceneObject& ancestor) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The way through a gate-like area: along its shorter axis, in the sense that takes the
// vehicle on from where it is (close up, the way it faces).
float through_heading(const planning::Box2& area, const planning::Pose& now) {
    float axis = area.half.y <= area.half.x ? area.yaw : area.yaw + 1.5707963f;
    glm::vec2 along = planning::forward_of(axis);
    glm::vec2 to = area.centre - glm::vec2(now.x, now.z);
    float sense = glm::length(to) > 3.0f ? glm::dot(to, along) : glm::dot(planning::forward_of(now.heading), along);
    return sense >= 0 ? axis : axis + 3.14159265f;
}

// Whether the markers' rectangle fits the area, square on or turned a quarter.
bool markers_fit(const std::vector<glm::vec2>& markers, const planning::Box2& area) {
    if (markers.empty()) return false;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (glm::vec2 m : markers) lo = glm::min(lo, m), hi = glm::max(hi, m);
    glm::vec2 span = hi - lo, room = area.half * 2.0f;
    return (span.x < room.x && span.y < room.y) || (span.y < room.x && span.x < room.y);
}

}  // namespace

void wheel_marker_points(const engine::SceneObject& o, std::vector<engine::Vec3>& out, std::vector<std::string>* tags) {
    for (engine::SceneObject* c : o.children()) {
        if (!c->active_in_hierarchy()) continue;
        if (c->tag == "WFL" || c->tag == "WFR" || c->tag == "WRL" || c->tag == "WRR") {
            auto* col = c->get_component<engine::Collider>();
            out.push_back(col ? c->transform().transform_point(col->center) : c->transform().position());
            if (tags) tags->push_back(c->tag);
        }
        wheel_marker_points(*c, out, tags);
    }
}

bool is_drive_target(const engine::Collider& c, const engine::SceneObject& vehicle) {
    if (!c.is_trigger || !c.live()) return false;
    const engine::SceneObject& o = c.scene_object();
    if (avoid_tag(o.tag) || is_inside_of(o, vehicle)) return false;
    // Volumes that only act on people are no places for a vehicle.
    if (o.get_component<game::ChangeAnimation_Trigger>() || o.get_component<game::soldier_stoper>()) return false;
    // Triggers carried by some other moving body (a soldier's sensor, cargo) are no places.
    if (engine::RigidBody* rb = c.attached_rigidbody())
        if (!is_inside_of(rb->scene_object(), vehicle) && !rb->is_kinematic) return false;
    return true;
}

bool fires_on_entry(const engine::Collider& c) {
    const engine::SceneObject& o = c.scene_object();
    return o.tag == "Final2" || o.get_component<game::Checkpoint>() || o.get_component<game::plsnetrigger>();
}

ZoneAutopilot::ZoneAutopilot(VehicleFinder finder) : finder_(std::move(finder)), pallet_(std::make_unique<PalletJob>()) {}
ZoneAutopilot::~ZoneAutopilot() = default;

engine::Vec3 ZoneAutopilot::centre_of(const engine::Collider& c) {
    return c.transform().transform_point(c.center);
}

bool ZoneAutopilot::contains(const engine::Collider& c, engine::Vec3 p) {
    const engine::Transform& t = c.transform();
    engine::Vec3 s = glm::abs(t.lossy_scale());
    // Local point relative to the collider's centre, in unscaled units.
    engine::Vec3 local = glm::inverse(t.rotation()) * (p - t.position()) / glm::max(s, engine::Vec3(1e-6f)) - c.center.get();
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) {
        engine::Vec3 h = glm::abs(b->size.get()) * 0.5f;
        return std::abs(local.x) <= h.x && std::abs(local.y) <= h.y && std::abs(local.z) <= h.z;
    }
    if (auto* sp = dynamic_cast<const engine::SphereCollider*>(&c)) {
        engine::Vec3 w = local * s;
        float r = sp->radius * std::max({s.x, s.y, s.z});
        return glm::dot(w, w) <= r * r;
    }
    if (auto* cap = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
        engine::Vec3 w = local * s;
        int axis = std::clamp(cap->direction.get(), 0, 2);
        float r = cap->radius * std::max({s.x, s.y, s.z});
        float half = std::max(0.0f, cap->height * 0.5f * s[axis] - r);
        engine::Vec3 q(0);  // nearest point on the capsule's axis
        q[axis] = std::clamp(w[axis], -half, half);
        engine::Vec3 d = w - q;
        return glm::dot(d, d) <= r * r;
    }
    return false;
}

bool ZoneAutopilot::was_reached(const engine::Collider& c) const {
    for (auto& r : reached_)
        if (r.get() == &c) return true;
    return false;
}

bool ZoneAutopilot::is_candidate(const engine::Collider& c, const engine::SceneObject& vehicle) const {
    return is_drive_target(c, vehicle) && !was_reached(c);
}

void ZoneAutopilot::pick_target(engine::World& world, const engine::SceneObject& vehicle) {
    engine::Vec3 p = vehicle.transform().position();
    engine::Collider* best = nullptr;
    float best_d = 1e30f;
    for (engine::Collider* c : world.live<engine::Collider>()) {
        if (!is_candidate(*c, vehicle)) continue;
        float d = glm::length(centre_of(*c) - p);
        if (d < best_d) best_d = d, best = c;
    }
    target_ = best;
    inside_for_ = 0;
    recovery_.reset();
}

void ZoneAutopilot::update(engine::World& world, double frame_seconds) {
    float dt = static_cast<float>(frame_seconds);
    std::optional<VehicleInputs> v = finder_ ? finder_(world) : std::nullopt;
    have_vehicle_ = v && v->object && v->throttle && v->brake && v->steer && v->handbrake;
    if (!have_vehicle_) return;
    engine::SceneObject& car = *v->object;
    count_direction(v->forward_kmh);

    engine::Collider* t = target_.get();
    if (t && fires_on_entry(*t) && contains(*t, car.transform().position())) {
        // Driven into: done, and on to the next at once without slowing.
        reached_.emplace_back(t);
        ++reached_count_;
        t = nullptr;
    }
    if (!t || !is_candidate(*t, car)) {
        pick_target(world, car);
        t = target_.get();
    }
    // On a grade a standing vehicle waits on the handbrake until a pedal takes up the
    // load, and so it does while a zone holds it: the zone lets go without warning.
    const engine::RigidBody* body = car.get_component<engine::RigidBody>();
    const bool held_by_zone = body && body->is_kinematic;
    const bool on_grade = std::abs(car.transform().forward().y) > kGradeForHandbrake;
    const bool hold_on_handbrake = held_by_zone || (on_grade && std::abs(v->forward_kmh) < 1.0f);
    auto set = [&](float throttle, float brake, float steer, float handbrake) {
        if (hold_on_handbrake && throttle < 0.05f && brake < 0.05f) handbrake = 1;
        // Which way these inputs push (the brake drives backwards from rest).
        pushed_ = true;
        if (throttle > 0.05f && v->forward_kmh > -1) pushing_ = 1;
        else if (brake > 0.05f && v->forward_kmh < 1) pushing_ = -1;
        else pushed_ = false;
        *v->throttle = throttle;
        *v->brake = brake;
        *v->steer = std::clamp(steer, -1.0f, 1.0f);
        *v->handbrake = handbrake;
    };
    if (!t) {
        mode_ = Mode::Idle;
        set(0, v->speed_kmh > 1 ? 1.0f : 0.0f, 0, 1);
        return;
    }

    on_pallet_job_ = false;
    if (v->lift) {
        if (PalletJob::wants_load(*t, *v)) {
            // The zone wants a load set down in it: the zones of that kind met before are done.
            if (std::none_of(load_zones_.begin(), load_zones_.end(), [&](auto& z) { return z.get() == t; }))
                load_zones_.emplace_back(t);
            std::vector<engine::Ref<engine::Collider>> done;
            for (auto& z : load_zones_)
                if (z.get() != t) done.push_back(z);
            planning::DriveInputs in;
            float lift = 0;
            if (pallet_->drive(world, *v, *t, done, dt, in, lift)) {
                set(in.throttle, in.brake, in.steer, in.handbrake);
                *v->lift = lift;
                on_pallet_job_ = true;
                return;
            }
        }
        // Driving about, the forks stay down.
        *v->lift = v->fork_height > 0.01f ? -1.0f : 0.0f;
    }

    const engine::Transform& ct = car.transform();
    engine::Vec3 goal = centre_of(*t);
    engine::Vec3 local = ct.inverse_transform_direction(goal - ct.position());
    local.y = 0;
    float distance = glm::length(local);
    last_distance_ = distance;
    float heading_error = std::atan2(local.x, local.z) * 57.29578f;  // + = target to the right

    // Parked means every wheel marker inside (the origin, for a vehicle without them):
    // the origin alone would stop a long truck with its rear wheels still out.
    std::vector<engine::Vec3> markers;
    wheel_marker_points(car, markers);
    bool parked = markers.empty() ? contains(*t, ct.position())
                                  : std::all_of(markers.begin(), markers.end(), [&](engine::Vec3 m) { return contains(*t, m); });
    if (parked && !fires_on_entry(*t)) {
        mode_ = Mode::Park;
        // Inside: stop and hold still until it counts.
        bool slow = v->speed_kmh < settle_speed_kmh;
        inside_for_ = slow ? inside_for_ + dt : 0;
        if (v->forward_kmh > 0.5f)
            set(0, 1, 0, 1);  // brake while rolling forward (it would reverse at rest)
        else if (v->forward_kmh < -0.5f)
            set(0.5f, 0, 0, 1);
        else
            set(0, 0, 0, 1);
        if (inside_for_ >= settle_seconds) {
            reached_.emplace_back(t);
            ++reached_count_;
            target_.reset();
        }
        return;
    }
    inside_for_ = 0;

    planning::Pose now = planning::pose_of(ct);
    planning::DriveInputs in;
    // Pushing without moving: something holds the vehicle on that side.
    // (Not while the game holds it still for loading or boarding, or before the start.)
    bool held = pushed_ && std::abs(v->forward_kmh) < 0.5f && !held_by_zone && !v->held;
    shoving_for_ = held ? shoving_for_ + dt : 0;
    since_shove_ += dt;
    if (shoving_for_ > 0.4f) shoved_ = pushing_, since_shove_ = 0;
    // The game holds the vehicle before the start: standing there is not being stuck,
    // and nothing it pushes against is in the way. The pedal stays down meanwhile.
    if (v->held && !recovery_.active()) recovery_.reset();
    if (recovery_.active()) {
        if (recovery_.drive(now, v->forward_kmh, dt, in)) {
            set(in.throttle, in.brake, in.steer, in.handbrake);
            return;
        }
        // Clear and stopped: plan afresh from here.
        follower_.clear();
        planned_for_.reset();
    }
    float plan_left = follower_.active() && !follower_.finished() ? follower_.left() : -1.0f;
    // Pushing against something that does not give is plain at once, as a driver feels
    // it: no need to wait out the patience for headway.
    bool stuck = recovery_.watch(distance, plan_left, dt);
    // A plane's turbines wind up before it rolls: standing while they do is not being held.
    if (shoving_for_ > kHeldSeconds + 2.0f * v->spool_seconds) stuck = true;
    if (stuck) {
        // Nothing gained for a while: get clear the other way, then plan again.
        mode_ = Mode::Clear;
        ++recoveries_;
        shoving_for_ = 0;
        recovery_.start(now, since_shove_ < 6.0f ? shoved_ : pushing_, planning::obstacles_for(world, car),
                        planning::shape_of(car, v->max_steer_degrees), v->follows_roads);
        recovery_.drive(now, v->forward_kmh, dt, in);
        set(in.throttle, in.brake, in.steer, in.handbrake);
        return;
    }

    if (plan_manoeuvres && drive_plan(world, *v, *t, dt, in)) {
        mode_ = Mode::Plan;
        set(in.throttle, in.brake, in.steer, in.handbrake);
        return;
    }
    mode_ = Mode::Aim;

    float steer = heading_error / full_lock_degrees;
    // Slow down for sharp turns and for the arrival.
    float want = std::min(cruise_kmh, approach_kmh + distance * 1.2f);
    if (std::abs(heading_error) > 60) want = std::min(want, 12.0f);
    if (std::abs(heading_error) > 120 && distance < 12) {
        // Close behind us: reverse into it rather than circle.
        float rev_error = std::atan2(-local.x, -local.z) * 57.29578f;
        set(0, v->forward_kmh > 1 ? 1.0f : 0.7f, -rev_error / full_lock_degrees, 0);
        return;
    }
    float speed = v->forward_kmh;
    if (speed < want)
        set(std::clamp((want - speed) / 10.0f, 0.25f, 1.0f), 0, steer, 0);
    else if (speed > want + 4)
        set(0, std::clamp((speed - want) / 10.0f, 0.2f, 1.0f), steer, 0);
    else
        set(0, 0, steer, 0);
}

void ZoneAutopilot::new_level() {
    direction_ = 0;
    direction_changes_ = 0;
    recoveries_ = 0;
    recovery_.reset();
    follower_.clear();
    planned_for_.reset();
    reached_.clear();
    target_.reset();
    load_zones_.clear();
    pallet_->reset();
}

void ZoneAutopilot::count_direction(float forward_kmh) {
    int d = forward_kmh > 1.5f ? 1 : forward_kmh < -1.5f ? -1 : 0;
    if (d == 0) return;
    if (direction_ != 0 && d != direction_) ++direction_changes_;
    direction_ = d;
}

std::optional<planning::Goal> ZoneAutopilot::road_stage(engine::World& world, const planning::Pose& now,
                                                          const planning::Box2& bay) const {
    // The road graph of a level is its lane: a straight road along +z through the level's root.
    game::Game_Controller* gc = game::Game_Controller::Instance(world);
    if (!gc || gc->Level < 0 || static_cast<size_t>(gc->Level) >= gc->Levels.size()) return std::nullopt;
    engine::SceneObject* root = gc->Levels[static_cast<size_t>(gc->Level)].get();
    if (!root) return std::nullopt;
    float lane_x = root->transform().position().x;
    glm::vec2 d = bay.centre - glm::vec2(now.x, now.z);
    if (std::abs(bay.centre.x - lane_x) < 3.0f || glm::length(d) < 28.0f) return std::nullopt;
    float ahead = d.y >= 0 ? 1.0f : -1.0f;
    planning::Goal g;
    g.area = {{lane_x, bay.centre.y - ahead * 14.0f}, {2.0f, 2.5f}, 0};
    // Already there (a bay far out on an apron stays far from the road): plan straight in.
    if (glm::length(g.area.centre - glm::vec2(now.x, now.z)) < 6.0f) return std::nullopt;
    g.park = false;
    g.margin = 0;
    // Along the road, as a driver comes to a bay: the manoeuvre in starts from there.
    g.heading = ahead > 0 ? 0.0f : 3.14159265f;
    g.heading_tolerance = 0.45f;
    return g;
}

bool ZoneAutopilot::drive_plan(engine::World& world, const VehicleInputs& v, engine::Collider& target, float dt,
                               planning::DriveInputs& out) {
    engine::SceneObject& car = *v.object;
    planning::Pose now = planning::pose_of(car.transform());
    replan_in_ -= dt;
    still_for_ = std::abs(v.forward_kmh) < 0.5f ? still_for_ + dt : 0;
    bool fresh = planned_for_.get() != &target;
    bool lost = follower_.active() && (follower_.off_path() > 2.5f || still_for_ > 3.0f);
    bool drifted = follower_.take_drift();  // stopped off the plan: plan from here
    if (drifted) lost = true, replan_in_ = 0;
    // No plan last time (or it was dropped): try again now and then from where it is now.
    bool planless = !follower_.active();
    if (fresh || lost || planless || (follower_.finished() && replan_in_ <= 0)) {
        if (fresh || replan_in_ <= 0) {
            replan_in_ = 1.0f;
            still_for_ = 0;
            planned_for_ = &target;
            planning::Goal goal;
            planning::VehicleShape shape = planning::shape_of(car, v.max_steer_degrees);
            if (!v.follows_roads) {
                // Nose-wheel and rear-wheel steering: the circle of the real axles, planned at
                // no more than 45 degrees of lock so that the follower has some in hand.
                const float fixed = v.rear_steer ? v.front_axle : v.rear_axle;
                shape.turn_radius =
                    planning::turn_radius_of(v.front_axle - v.rear_axle, fixed, std::min(v.max_steer_degrees, 45.0f));
            }
            if (!planning::footprint_of(target, goal.area)) return false;
            if (auto stage = v.follows_roads ? road_stage(world, now, goal.area) : std::nullopt) {
                // Far from a bay off the road: along the road first, to a point before it.
                goal = *stage;
                staging_ = true;
            } else {
                staging_ = false;
            }
            // Zones as long as the wheelbase plus room are parked in; short gates are passed.
            float span = 0;
            for (auto& m : shape.markers) span = std::max(span, std::abs(m.y));
            if (!staging_) goal.park = std::max(goal.area.half.x, goal.area.half.y) * 2 > span + 1.5f &&
                        std::min(goal.area.half.x, goal.area.half.y) * 2 > shape.half_width * 2;
            // A plane's wings are its markers' width: a stand holds them with room to spare.
            if (!staging_ && !v.follows_roads) goal.park = markers_fit(shape.markers, goal.area);
            if (!staging_) goal.margin = 0.35f;
            passing_ = !staging_ && fires_on_entry(target);
            if (passing_) {
                // Through it along its short axis, as a driver takes a gate on the road.
                goal.park = false;
                goal.margin = 0;
                goal.heading = through_heading(goal.area, now);
                goal.heading_tolerance = 0.45f;
            }
            planning::PlanOptions opt;
            opt.max_expansions = 40000;
            opt.reverse = v.can_reverse;
            if (!v.follows_roads) {
                opt.clearance = std::clamp(shape.half_width * 0.06f, 0.35f, 1.0f);
                opt.ignore_touching = true;
            }
            std::vector<planning::Box2> obstacles = planning::obstacles_for(world, car);
            std::vector<planning::Box2> known = obstacles;
            obstacles.insert(obstacles.end(), recovery_.blocked().begin(), recovery_.blocked().end());
            planning::Plan plan = planning::plan_manoeuvre(now, goal, obstacles, shape, opt);
            // A narrow gate leaves 0.3 m a side: try again keeping closer; after getting
            // clear more than once, closer still.
            for (float clearance : {0.12f, 0.05f}) {
                if (plan.found || (clearance < 0.1f && recovery_.tries() < 2)) break;
                opt.clearance = clearance;
                plan = planning::plan_manoeuvre(now, goal, obstacles, shape, opt);
            }
            if (!plan.found && goal.heading_tolerance > 0) {
                // No room to come round onto the road facing along it: any heading will do.
                goal.heading_tolerance = 0;
                plan = planning::plan_manoeuvre(now, goal, obstacles, shape, opt);
            }
            if (!plan.found && (recovery_.tries() > 0 || staging_)) {
                // Stuck before, or boxed in on the way out to the road, and still no way
                // found: search longer (a turn in a tight yard takes many shunts).
                opt.max_expansions = 160000;
                plan = planning::plan_manoeuvre(now, goal, obstacles, shape, opt);
            }
            if (!plan.found && !recovery_.blocked().empty()) {
                // The spots remembered as blocked close every way: they may have been a
                // bump rather than a wall.
                recovery_.forget_blocked();
                plan = planning::plan_manoeuvre(now, goal, known, shape, opt);
            }
            if (plan.found) {
                follower_.set_plan(std::move(plan));
                recovery_.new_plan();
                if (drifted) recovery_.replanned_after_run();
            } else {
                follower_.clear();
            }
        }
    }
    if (staging_ && follower_.finished() && dt > 0) {
        // At the road point: plan the manoeuvre into the bay at once.
        planned_for_.reset();
        replan_in_ = 0;
        return drive_plan(world, v, target, 0, out);
    }
    if (passing_ && follower_.finished() && dt > 0) {
        // At the end of the way through and not yet counted (the follower lets go a little
        // short): carry on as it goes, at least at walking pace, until the next plan.
        out = {};
        out.throttle = v.forward_kmh < 10 ? 0.4f : 0;
        return true;
    }
    if (!follower_.active() || follower_.finished()) return false;
    planning::FollowSettings fs;
    fs.max_steer_degrees = v.max_steer_degrees;
    fs.wheelbase = planning::wheelbase_of(planning::shape_of(car, v.max_steer_degrees));
    if (!v.follows_roads) {
        fs.wheelbase = v.front_axle - v.rear_axle;
        fs.fixed_axle = v.rear_steer ? v.front_axle : v.rear_axle;
        fs.lookahead = std::max(2.5f, fs.wheelbase);
        fs.min_push = 0.45f;  // heavy for their engines, and the plane's spool lags
    }
    // The plane's wingtips and the forklift's forks want a slower, closer follow.
    fs.cruise_kmh = v.follows_roads ? cruise_kmh : std::min(cruise_kmh, 14.0f);
    fs.stop_at_end = !staging_ && !passing_;
    out = follower_.drive(now, v.forward_kmh, fs);
    return true;
}

std::string ZoneAutopilot::status() const {
    char buf[200];
    if (!have_vehicle_) return vehicle_package_linked() ? "autopilot: no active vehicle" : "autopilot: no vehicle package";
    const engine::Collider* t = target_.get();
    if (!t) {
        std::snprintf(buf, sizeof buf, "autopilot: no zone left (%d reached)", reached_count_);
    } else if (on_pallet_job_) {
        std::snprintf(buf, sizeof buf, "autopilot: a pallet for \"%s\", %s (%d reached)", t->scene_object().name.c_str(),
                      pallet_->step_name(), reached_count_);
    } else {
        static constexpr const char* kMode[] = {"", "parking", "on its plan", "aiming", "getting clear"};
        std::snprintf(buf, sizeof buf, "autopilot: to \"%s\" %.1f m, %s (%d reached, %d times clear)",
                      t->scene_object().name.c_str(), static_cast<double>(last_distance_),
                      kMode[static_cast<int>(mode_)], reached_count_, recoveries_);
    }
    return buf;
}

}  // namespace app
