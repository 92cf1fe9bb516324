#include "app/planning/manoeuvre.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/common.hpp>

#include "app/planning/dubins.h"

namespace app::planning {

namespace {

constexpr float kPi = 3.14159265f;

float wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

glm::vec2 rotate(glm::vec2 v, float yaw) {
    float c = std::cos(yaw), s = std::sin(yaw);
    // Yaw turns +z toward +x: local x maps to (c, -s), local z to (s, c).
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

glm::vec2 to_local(const Box2& b, glm::vec2 p) { return rotate(p - b.centre, -b.yaw); }

float radius_of(const Box2& b) { return std::sqrt(b.half.x * b.half.x + b.half.y * b.half.y); }

// Separating axis test along the two axes of `a`.
bool separated_on_axes_of(const Box2& a, const Box2& b) {
    glm::vec2 ax[2] = {rotate({1, 0}, a.yaw), rotate({0, 1}, a.yaw)};
    glm::vec2 bx[2] = {rotate({1, 0}, b.yaw) * b.half.x, rotate({0, 1}, b.yaw) * b.half.y};
    glm::vec2 d = b.centre - a.centre;
    for (int i = 0; i < 2; ++i) {
        float ra = i == 0 ? a.half.x : a.half.y;
        float rb = std::abs(glm::dot(bx[0], ax[i])) + std::abs(glm::dot(bx[1], ax[i]));
        if (std::abs(glm::dot(d, ax[i])) > ra + rb) return true;
    }
    return false;
}

// How far apart two boxes are along the four axes of the pair (0 when they overlap): the
// true distance for boxes side by side, a little under it corner to corner.
float gap_between(const Box2& a, const Box2& b) {
    glm::vec2 d = b.centre - a.centre;
    const glm::vec2 a_axes[2] = {rotate({1, 0}, a.yaw), rotate({0, 1}, a.yaw)};
    const glm::vec2 b_axes[2] = {rotate({1, 0}, b.yaw), rotate({0, 1}, b.yaw)};
    float gap = 0;
    for (const glm::vec2* axes : {a_axes, b_axes})
        for (int i = 0; i < 2; ++i) {
            glm::vec2 ax = axes[i];
            float ra = std::abs(glm::dot(a_axes[0], ax)) * a.half.x + std::abs(glm::dot(a_axes[1], ax)) * a.half.y;
            float rb = std::abs(glm::dot(b_axes[0], ax)) * b.half.x + std::abs(glm::dot(b_axes[1], ax)) * b.half.y;
            gap = std::max(gap, std::abs(glm::dot(d, ax)) - ra - rb);
        }
    return gap;
}

Pose advance(const Pose& p, float curvature, float distance) {
    // Exact arc: the heading turns by curvature x distance (signed by the travel).
    Pose out = p;
    float dh = curvature * distance;
    if (std::abs(dh) < 1e-5f) {
        glm::vec2 f = forward_of(p.heading);
        out.x += f.x * distance;
        out.z += f.y * distance;
    } else {
        float r = 1.0f / curvature;
        // Centre of the turn lies to the right of the heading for positive curvature.
        glm::vec2 right = forward_of(p.heading + kPi / 2);
        glm::vec2 c = glm::vec2(p.x, p.z) + right * r;
        glm::vec2 from = glm::vec2(p.x, p.z) - c;
        glm::vec2 to = rotate(from, dh);
        out.x = c.x + to.x;
        out.z = c.y + to.y;
        out.heading = wrap(p.heading + dh);
    }
    return out;
}

struct Node {
    Pose pose;
    float g = 0;
    int parent = -1;
    int direction = 1;
    float curvature = 0;
    float run = 0;  // metres driven in this direction since the last change
    bool first = true;  // still on the plan's first run
};

}  // namespace

glm::vec2 forward_of(float heading) { return {std::sin(heading), std::cos(heading)}; }

bool Box2::contains(glm::vec2 p, float margin) const {
    glm::vec2 l = to_local(*this, p);
    return std::abs(l.x) <= half.x - margin && std::abs(l.y) <= half.y - margin;
}

bool Box2::overlaps(const Box2& o) const {
    float d = glm::length(o.centre - centre);
    if (d > radius_of(*this) + radius_of(o)) return false;
    return !separated_on_axes_of(*this, o) && !separated_on_axes_of(o, *this);
}

Box2 VehicleShape::footprint(const Pose& p, float clearance) const {
    Box2 b;
    float mid = (front - rear) / 2;  // the body's middle, ahead of the origin
    glm::vec2 f = forward_of(p.heading);
    b.centre = glm::vec2(p.x, p.z) + f * mid;
    b.half = {half_width + clearance, (front + rear) / 2 + clearance};
    b.yaw = p.heading;
    return b;
}

float turn_radius_of(float wheelbase, float fixed_axle, float steer_degrees) {
    float r = wheelbase / std::tan(std::clamp(steer_degrees, 10.0f, 80.0f) * kPi / 180.0f);
    return 1.15f * std::sqrt(r * r + fixed_axle * fixed_axle);
}

float heading_error(float a, float b) { return wrap(a - b); }

bool meets(const Pose& p, const Goal& goal, const VehicleShape& vehicle) {
    if (goal.heading_tolerance > 0 && std::abs(wrap(p.heading - goal.heading)) > goal.heading_tolerance) return false;
    if (!goal.park || vehicle.markers.empty()) return goal.area.contains({p.x, p.z}, goal.park ? goal.margin : 0.0f);
    for (glm::vec2 m : vehicle.markers) {
        glm::vec2 w = glm::vec2(p.x, p.z) + rotate(m, p.heading);
        if (!goal.area.contains(w, goal.margin)) return false;
    }
    return true;
}

int direction_changes(const std::vector<Waypoint>& path) {
    int n = 0;
    for (size_t i = 2; i < path.size(); ++i)
        if (path[i].direction != path[i - 1].direction) ++n;
    return n;
}

Plan plan_manoeuvre(const Pose& start, const Goal& goal, const std::vector<Box2>& obstacles,
                    const VehicleShape& vehicle, const PlanOptions& o) {
    Plan plan;
    glm::vec2 s(start.x, start.z);
    glm::vec2 lo = glm::min(s, goal.area.centre) - glm::vec2(o.window);
    glm::vec2 hi = glm::max(s, goal.area.centre) + glm::vec2(o.window);
    // Only obstacles that can be met inside the search area.
    std::vector<Box2> near;
    const Box2 at_start = vehicle.footprint(start, o.clearance);
    for (const Box2& b : obstacles) {
        float r = radius_of(b);
        if (b.centre.x + r < lo.x || b.centre.x - r > hi.x || b.centre.y + r < lo.y || b.centre.y - r > hi.y) continue;
        if (o.ignore_touching && at_start.overlaps(b)) continue;
        near.push_back(b);
    }
    auto clear_by = [&](const Pose& p, float clearance) {
        Box2 fp = vehicle.footprint(p, clearance);
        for (const Box2& b : near)
            if (fp.overlaps(b)) return false;
        return true;
    };
    auto free_at = [&](const Pose& p) { return clear_by(p, o.clearance); };
    // Room beyond the clearance, up to the extra room a driver likes (that much: roomy).
    auto room_at = [&](const Pose& p) {
        if (o.extra_room <= 0) return 0.0f;
        Box2 fp = vehicle.footprint(p, o.clearance);
        float reach = radius_of(fp) + o.extra_room, room = o.extra_room;
        for (const Box2& b : near)
            if (glm::length(b.centre - fp.centre) < reach + radius_of(b)) room = std::min(room, gap_between(fp, b));
        return room;
    };
    // A bay narrower than it is long is only parked in lined up with its long axis (either
    // way round): turning onto that axis takes at least the turning radius times the angle.
    const bool lined_up = goal.park && goal.area.half.x * 1.5f < goal.area.half.y;
    auto misalignment = [&](float heading) {
        float d = std::abs(wrap(heading - goal.area.yaw));
        return std::max(0.0f, std::min(d, kPi - d) - 0.2f);
    };
    auto heuristic = [&](const Pose& p) {
        glm::vec2 l = to_local(goal.area, {p.x, p.z});
        glm::vec2 out = glm::max(glm::abs(l) - goal.area.half, glm::vec2(0));
        float h = glm::length(out) + 0.5f * glm::length(glm::vec2(p.x, p.z) - goal.area.centre);
        if (lined_up) h = std::max(h, vehicle.turn_radius * misalignment(p.heading));
        if (goal.heading_tolerance > 0)
            h = std::max(h, vehicle.turn_radius *
                                std::max(0.0f, std::abs(wrap(p.heading - goal.heading)) - goal.heading_tolerance));
        return h;
    };
    // Once lined up with a bay, a straight run forward or back may take the vehicle in:
    // tried from every pose that points along the bay's axis, it finds the way into a
    // dead-end alley that the search alone would spend its budget on.
    auto straight_in = [&](const Pose& from, std::vector<Pose>& run, int& dir_out) {
        if (!lined_up || misalignment(from.heading) > 0.0f) return false;
        if (!o.reverse && glm::dot(goal.area.centre - glm::vec2(from.x, from.z), forward_of(from.heading)) < 0) return false;
        glm::vec2 p0(from.x, from.z), f = forward_of(from.heading);
        glm::vec2 to_centre = goal.area.centre - p0;
        float along = glm::dot(to_centre, f);
        // The bay's centre line must pass close to the vehicle's line of travel.
        if (std::abs(to_centre.x * f.y - to_centre.y * f.x) > goal.area.half.x * 0.5f) return false;
        if (std::abs(along) > goal.area.half.y + 22.0f) return false;
        int dir = along >= 0 ? 1 : -1;
        run.clear();
        Pose p = from;
        bool inside = false;
        float best = 1e30f;
        for (float d = 0.5f; d < std::abs(along) + goal.area.half.y; d += 0.5f) {
            p = advance(p, 0, 0.5f * static_cast<float>(dir));
            if (!free_at(p)) break;
            float to_mid = glm::length(glm::vec2(p.x, p.z) - goal.area.centre);
            bool in = meets(p, goal, vehicle);
            if (inside && (!in || to_mid > best)) break;
            inside = inside || in;
            best = std::min(best, to_mid);
            run.push_back(p);
        }
        if (!inside) return false;
        // Keep whole-metre steps, as the search's own moves are.
        std::vector<Pose> metres;
        for (size_t i = 1; i < run.size(); i += 2) metres.push_back(run[i]);
        if (run.size() % 2 == 1) metres.push_back(run.back());
        run = std::move(metres);
        dir_out = dir;
        return !run.empty();
    };
    // The shortest open curve from `from` onto the goal's own pose, forward or (flipped
    // end for end) in reverse; its cost as the search counts it.
    const Pose goal_pose{goal.area.centre.x, goal.area.centre.y, goal.heading};
    auto curve_in = [&](const Node& from, bool from_start, std::vector<Pose>& run, int& dir_out) {
        float best_cost = 1e30f;
        for (int dir : {1, -1}) {
            if (dir < 0 && !o.reverse) continue;
            if (from_start && o.first_direction != 0 && dir != o.first_direction) continue;
            const float flip = dir > 0 ? 0.0f : kPi;
            Pose a = from.pose, b = goal_pose;
            a.heading = wrap(a.heading + flip);
            b.heading = wrap(b.heading + flip);
            for (std::vector<Pose>& path : dubins_paths(a, b, vehicle.turn_radius, o.step / 2)) {
                const float length = static_cast<float>(path.size()) * o.step / 2;
                float cost = length * (dir > 0 ? 1.0f : o.reverse_cost);
                if (!from_start && dir != from.direction) cost += o.switch_cost;
                if (cost >= best_cost) break;  // the rest are longer still
                bool open_way = true;
                for (Pose& p : path) {
                    p.heading = wrap(p.heading - flip);
                    if (!free_at(p) || p.x <= lo.x || p.x >= hi.x || p.z <= lo.y || p.z >= hi.y) {
                        open_way = false;
                        break;
                    }
                }
                if (!open_way) continue;
                // Every other pose: one search step apart, as the search's own moves are.
                run.clear();
                for (size_t j = 1; j < path.size(); j += 2) run.push_back(path[j]);
                if (path.size() % 2 == 1) run.push_back(path.back());
                best_cost = cost;
                dir_out = dir;
                break;
            }
        }
        return best_cost < 1e30f && !run.empty() && meets(run.back(), goal, vehicle);
    };
    const bool curve_ok = o.curve_to_goal && goal.heading_tolerance > 0;
    auto key = [&](const Pose& p, int dir) {
        auto ix = static_cast<int64_t>(std::floor((p.x - lo.x) / o.cell));
        auto iz = static_cast<int64_t>(std::floor((p.z - lo.y) / o.cell));
        auto ih = static_cast<int64_t>(std::floor((wrap(p.heading) + kPi) / (2 * kPi) * o.heading_bins)) % o.heading_bins;
        return ((ix * 4096 + iz) * 128 + ih) * 2 + (dir > 0 ? 1 : 0);
    };

    const float k = 1.0f / std::max(0.5f, vehicle.turn_radius);
    const float curvatures[] = {-k, -k / 2, 0, k / 2, k};
    std::vector<Node> nodes;
    nodes.push_back({start, 0, -1, 1, 0, 0, true});
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.push({heuristic(start), 0});
    std::unordered_map<int64_t, float> best;
    best[key(start, 1)] = 0;
    int found = -1;
    std::vector<Pose> shot;
    int shot_dir = 1;
    while (!open.empty() && plan.expansions < o.max_expansions) {
        auto [f, i] = open.top();
        open.pop();
        Node cur = nodes[static_cast<size_t>(i)];
        if (cur.g > best[key(cur.pose, cur.direction)] + 1e-4f) continue;
        ++plan.expansions;
        if (meets(cur.pose, goal, vehicle)) {
            found = i;
            break;
        }
        const bool getting_clear = cur.first && o.first_direction != 0 && cur.run < 3.0f;
        // Tried at the start and then now and then: each try walks whole curves.
        const bool try_curve = curve_ok && !getting_clear && (i == 0 || plan.expansions % 8 == 0);
        if ((!getting_clear && straight_in(cur.pose, shot, shot_dir)) ||
            (try_curve && curve_in(cur, i == 0, shot, shot_dir))) {
            int prev = i;
            for (const Pose& p : shot) {
                nodes.push_back({p, cur.g, prev, shot_dir, 0, 0, false});
                prev = static_cast<int>(nodes.size() - 1);
            }
            found = prev;
            break;
        }
        for (int dir : {1, -1}) {
            if (dir < 0 && !o.reverse) continue;
            if (i == 0 && o.first_direction != 0 && dir != o.first_direction) continue;
            const bool same = cur.parent < 0 || dir == cur.direction;
            // Set off the other way from being stuck: far enough to get clear first.
            if (!same && getting_clear) continue;
            const float run = same ? cur.run + o.step : o.step;
            for (float c : curvatures) {
                Pose p = cur.pose;
                bool ok = true;
                // Sub-steps keep thin obstacles from slipping between two poses.
                for (int sub = 0; sub < 2 && ok; ++sub) {
                    p = advance(p, c * static_cast<float>(dir), o.step / 2 * static_cast<float>(dir));
                    ok = free_at(p) && p.x > lo.x && p.x < hi.x && p.z > lo.y && p.z < hi.y;
                }
                if (!ok) continue;
                float per_metre = dir > 0 ? 1.0f : o.reverse_cost * (run > o.long_reverse ? 2.0f : 1.0f);
                float g = cur.g + o.step * per_metre + o.steer_cost * std::abs(c) / k * o.step;
                // Less room, more cost: through a gap the middle, square on, is roomiest.
                if (float squeeze = o.extra_room > 0 ? 1.0f - room_at(p) / o.extra_room : 0.0f; squeeze > 0)
                    g += squeeze * (o.tight_cost + o.tight_steer_cost * std::abs(c) / k) * o.step;
                if (!same) g += o.switch_cost;
                int64_t kk = key(p, dir);
                auto it = best.find(kk);
                if (it != best.end() && it->second <= g) continue;
                best[kk] = g;
                nodes.push_back({p, g, i, dir, c, run, same && cur.first});
                open.push({g + 1.5f * heuristic(p), static_cast<int>(nodes.size() - 1)});
            }
        }
    }
    if (found < 0) return plan;
    for (int i = found; i >= 0; i = nodes[static_cast<size_t>(i)].parent)
        plan.path.push_back({nodes[static_cast<size_t>(i)].pose, nodes[static_cast<size_t>(i)].direction});
    std::reverse(plan.path.begin(), plan.path.end());
    for (Waypoint& w : plan.path) w.tight = room_at(w.pose) < o.extra_room;
    if (plan.path.size() > 1) plan.path[0].direction = plan.path[1].direction;
    plan.found = true;
    plan.direction_changes = direction_changes(plan.path);
    plan.length = static_cast<float>(plan.path.size() - 1) * o.step;
    return plan;
}

}  // namespace app::planning
