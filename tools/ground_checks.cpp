// Ground and road checks of the validator (see level_checks.h).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "tools/level_support.h"
#include "tools/level_checks.h"

namespace tools {

namespace {

/// The field a data fault is about: its first word ("points[1] repeats ..." -> "points").
std::string field_of(const std::string& why) {
    // If none of these characters occurs, find_first_of gives npos and substr returns the whole
    // text. "points[1] repeats" is cut at the bracket and gives "points".
    size_t end = why.find_first_of(" :[,");
    return why.substr(0, end);
}

// What the checks below stand things on: only fields and roads whose data has no fault. It holds
// plain pointers into the world, so it must not outlive the world's objects.
struct Ground {
    std::vector<const engine::Terrain*> fields;
    // Each road keeps its built geometry, so the bay tests need not build it again. The points are
    // in the road's own frame.
    std::vector<std::pair<const engine::RoadSpline*, engine::RoadGeometry>> solid_roads;

    /// Highest ground under a world point (nothing off every field).
    std::optional<float> height(engine::Vec3 p) const {
        // Fields may overlap, so all of them are asked and the highest answer wins. An empty
        // result means no field covers the point.
        std::optional<float> best;
        for (const engine::Terrain* t : fields)
            if (auto h = t->height_at(p); h && (!best || *h > *best)) best = h;
        return best;
    }
    /// A solid road deck passes under this point (within its width).
    bool on_solid_road(engine::Vec3 p) const {
        // Compares horizontal distance to each centre point, with half a metre to spare: a 7 m
        // wide road counts out to 4 m.
        for (const auto& [r, g] : solid_roads) {
            engine::Mat4 m = r->transform().world_matrix();
            for (engine::Vec3 c : g.centre) {
                engine::Vec3 w = engine::Vec3(m * engine::Vec4(c, 1));
                if (std::hypot(w.x - p.x, w.z - p.z) <= r->width * 0.5f + 0.5f) return true;
            }
        }
        return false;
    }
};

// Shared by every message below. Each use is copied into a fault before the next overwrites it,
// and snprintf cuts longer text to fit.
char buf[240];

}  // namespace

std::vector<engine::SceneFault> ground_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file) {
    std::vector<engine::SceneFault> out;
    Ground ground;
    // Faulty fields are reported and kept out of `ground`, so no height is ever asked of them.
    for (engine::Terrain* t : world.find_all<engine::Terrain>(true)) {
        std::string why = t->fault();
        if (!why.empty()) out.push_back(object_fault(file, ids, t->scene_object(), "Terrain." + field_of(why), why));
        else ground.fields.push_back(t);
    }
    auto roads = world.find_all<engine::RoadSpline>(true);
    for (engine::RoadSpline* r : roads) {
        std::string why = r->fault();
        if (!why.empty()) out.push_back(object_fault(file, ids, r->scene_object(), "RoadSpline." + field_of(why), why));
        else if (r->solid) ground.solid_roads.emplace_back(r, engine::road_geometry(*r));
    }
    // Without a height field the scene stands on boxes: nothing to leave.
    if (ground.fields.empty()) return out;

    // Roads that are not solid are checked here too. Those with a data fault were reported above
    // and have no geometry to follow.
    for (engine::RoadSpline* r : roads) {
        if (!r->fault().empty()) continue;
        engine::RoadGeometry g = engine::road_geometry(*r);
        engine::Mat4 m = r->transform().world_matrix();
        for (size_t i = 0; i < g.centre.size(); ++i) {
            engine::Vec3 p = engine::Vec3(m * engine::Vec4(g.centre[i], 1));
            // Each road gets at most one fault, at the first bad centre point. For a deck at 2.00
            // m, ground at 2.10 m passes and ground at 2.20 m is reported as 0.20 m over.
            auto h = ground.height(p);
            if (!h) {
                std::snprintf(buf, sizeof buf, "the road leaves the ground %.0f m along it, at (%.1f, %.1f)",
                              double(g.distance[i]), double(p.x), double(p.z));
                out.push_back(object_fault(file, ids, r->scene_object(), "RoadSpline.points", buf));
                break;
            }
            // A deck the ground rises through is a road under the hill.
            if (*h > p.y + 0.15f) {
                std::snprintf(buf, sizeof buf, "the ground stands %.2f m over the road %.0f m along it, at (%.1f, %.1f)",
                              double(*h - p.y), double(g.distance[i]), double(p.x), double(p.z));
                out.push_back(object_fault(file, ids, r->scene_object(), "RoadSpline.points", buf));
                break;
            }
        }
    }

    for (engine::SceneObject* o : parking_bays(world)) {
        for (engine::BoxCollider* b : o->get_components<engine::BoxCollider>()) {
            if (!b->is_trigger) continue;
            engine::Transform& t = b->transform();
            // Size or scale may be negative, so abs keeps the half extents usable as offsets.
            engine::Vec3 half = glm::abs(b->size.get() * t.lossy_scale()) * 0.5f;
            float lo = 1e9f, hi = -1e9f;
            bool off = false, on_deck = false;
            // Samples the centre, then the four corners, along the box's own axes so that a turned
            // bay is measured where it lies.
            for (engine::Vec2 k : {engine::Vec2(0, 0), engine::Vec2(-1, -1), engine::Vec2(1, -1), engine::Vec2(-1, 1),
                                   engine::Vec2(1, 1)}) {
                engine::Vec3 p = t.transform_point(b->center) + t.right() * (k.x * half.x) + t.forward() * (k.y * half.z);
                // One sample on a solid road is enough to waive the level test, since the deck
                // carries the truck there. The bay must still lie over a field.
                if (ground.on_solid_road(p)) on_deck = true;
                auto h = ground.height(p);
                if (!h) {
                    off = true;
                    break;
                }
                lo = std::min(lo, *h);
                hi = std::max(hi, *h);
            }
            // Leaving the ground comes first, because the loop stopped early and lo and hi are
            // incomplete. Otherwise heights from 1.0 to 1.4 m give 0.40 m, over the 0.3 m allowed.
            if (off) {
                out.push_back(object_fault(file, ids, *o, "transform.position", "the bay leaves the ground"));
            } else if (!on_deck && hi - lo > 0.3f) {
                std::snprintf(buf, sizeof buf, "the ground under the bay is not level (%.2f m from corner to corner)",
                              double(hi - lo));
                out.push_back(object_fault(file, ids, *o, "transform.position", buf));
            }
        }
    }
    return out;
}

}  // namespace tools
