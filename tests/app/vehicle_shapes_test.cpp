// The drawn shapes of the cargo plane and the forklift against their physics: the
// shipped prefabs settled on a flat ground, each mesh's vertices taken through its
// world matrix.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/meshes.h"
#include "app/propellers.h"
#include "engine/media/media.h"
#include "tests/content/vehicles/vehicle_rig.h"

namespace {

using engine::Mat4;
using engine::MeshRenderer;
using engine::SceneObject;
using engine::Vec3;
using vehicle_rig::Rig;

struct Bounds {
    Vec3 lo{1e9f}, hi{-1e9f};
    void add(Vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void add(const Bounds& b) {
        add(b.lo);
        add(b.hi);
    }
};

/// The bounds of a renderer's mesh in the frame of `frame`.
Bounds mesh_bounds(const MeshRenderer& r, const SceneObject& frame) {
    app::MeshData m = app::make_mesh(r.mesh);
    Mat4 to_frame = glm::inverse(frame.transform().world_matrix()) * r.transform().world_matrix();
    Bounds b;
    for (size_t i = 0; i < m.vertex_count(); ++i) {
        const float* v = &m.vertices[i * app::MeshData::kStride];
        b.add(Vec3(to_frame * engine::Vec4(v[0], v[1], v[2], 1)));
    }
    return b;
}

/// Bounds of every mesh drawn under `o` (itself included), in `frame`.
Bounds drawn_bounds(const SceneObject& o, const SceneObject& frame) {
    Bounds b;
    for (MeshRenderer* r : o.get_components_in_children<MeshRenderer>()) b.add(mesh_bounds(*r, frame));
    return b;
}

Bounds collider_bounds(const engine::BoxCollider& c) { return {c.center.get() - c.size.get() / 2.0f, c.center.get() + c.size.get() / 2.0f}; }

void expect_same(const Bounds& a, const Bounds& b, float tol, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.lo[k], b.lo[k], tol) << what << " axis " << k;
        EXPECT_NEAR(a.hi[k], b.hi[k], tol) << what << " axis " << k;
    }
}

struct VehicleCase {
    const char* prefab;
    /// Meshes that stand for a solid box of the body: object, then the collider's
    /// object and its index among that object's box colliders.
    struct Pair {
        const char* mesh;
        const char* collider_on;
        size_t index;
    };
    std::vector<Pair> pairs;
};

const VehicleCase kVehicles[] = {
    {"cargo_plane", {{"fuselage", "", 0}, {"wing", "", 1}, {"tailplane", "", 2}}},
    {"forklift", {{"mast_l", "", 1}, {"mast_r", "", 2}, {"tine_l", "carriage", 1}, {"tine_r", "carriage", 2}}},
};

TEST(VehicleShapes, MeshesFitTheCollidersTheMarkersAndTheGround) {
    for (const VehicleCase& c : kVehicles) {
        SCOPED_TRACE(c.prefab);
        Rig r({{c.prefab, Vec3(0, 1, 0)}});
        SceneObject& root = r.root();
        auto find = [&](const std::string& id) { return id.empty() ? &root : r.ids.find("thing0/" + id); };
        for (const auto& p : c.pairs) {
            SceneObject* m = find(p.mesh);
            SceneObject* owner = find(p.collider_on);
            ASSERT_TRUE(m && owner) << p.mesh;
            auto boxes = owner->get_components<engine::BoxCollider>();
            ASSERT_LT(p.index, boxes.size()) << p.mesh;
            expect_same(mesh_bounds(*m->get_component<MeshRenderer>(), *owner), collider_bounds(*boxes[p.index]), 0.01f, p.mesh);
        }
        // The footprint: the solid boxes, the wheels where the controller puts them and
        // the markers; nothing is drawn beyond it, and the shape reaches it.
        vehicle::VehicleController& vc = r.vc();
        Bounds footprint;
        for (SceneObject* o : {&root, find("carriage")})
            if (o)
                for (auto* b : o->get_components<engine::BoxCollider>()) {
                    if (b->is_trigger) continue;
                    Bounds cb = collider_bounds(*b);
                    Vec3 off = o == &root ? Vec3(0) : o->transform().local_position();
                    footprint.add(cb.lo + off);
                    footprint.add(cb.hi + off);
                }
        for (float z : {vc.front_axle, vc.rear_axle}) {
            float half = z == vc.front_axle && vc.front_track_half_width > 0 ? vc.front_track_half_width : vc.track_half_width;
            footprint.add(Vec3(half + vc.wheel_width / 2, 0, z + vc.wheel_radius));
            footprint.add(Vec3(-half - vc.wheel_width / 2, 0, z - vc.wheel_radius));
        }
        for (const char* tag : {"wfl", "wfr", "wrl", "wrr"}) footprint.add(find(std::string("marker_") + tag)->transform().local_position());
        Bounds drawn = drawn_bounds(root, root);
        for (int k : {0, 2}) {
            EXPECT_GE(drawn.lo[k], footprint.lo[k] - 0.02f) << "axis " << k;
            EXPECT_LE(drawn.hi[k], footprint.hi[k] + 0.02f) << "axis " << k;
            EXPECT_LT(drawn.hi[k] - drawn.lo[k], footprint.hi[k] - footprint.lo[k] + 0.04f) << "axis " << k;
            EXPECT_GT(drawn.hi[k] - drawn.lo[k], 0.9f * (footprint.hi[k] - footprint.lo[k])) << "axis " << k;
        }
        // Settled on the ground (y = 0): the tyres stand on it, nothing else sinks in.
        for (const char* w : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) {
            SCOPED_TRACE(w);
            SceneObject* pivot = find(w);
            SceneObject* tyre = find(std::string(w) + "_tyre");
            ASSERT_TRUE(pivot && tyre);
            // In the pivot's frame (its axle along X): centred on it, the controller's size.
            Bounds t = mesh_bounds(*tyre->get_component<MeshRenderer>(), *pivot);
            EXPECT_NEAR((t.lo.x + t.hi.x) / 2, 0, 0.01f);
            EXPECT_NEAR((t.lo.y + t.hi.y) / 2, 0, 0.01f);
            EXPECT_NEAR(t.hi.y, vc.wheel_radius, 0.01f);
            EXPECT_NEAR(t.hi.z, vc.wheel_radius, 0.01f);
            EXPECT_NEAR(t.hi.x - t.lo.x, vc.wheel_width, 0.01f);
            // Its lowest point in the world touches the ground.
            float lowest = 1e9f;
            app::MeshData m = app::make_mesh(engine::MeshKind::Tyre);
            for (size_t i = 0; i < m.vertex_count(); ++i) {
                const float* v = &m.vertices[i * app::MeshData::kStride];
                lowest = std::min(lowest, Vec3(tyre->transform().world_matrix() * engine::Vec4(v[0], v[1], v[2], 1)).y);
            }
            EXPECT_NEAR(lowest, 0, 0.06f);
        }
        for (MeshRenderer* m : root.get_components_in_children<MeshRenderer>()) {
            Mat4 w = m->transform().world_matrix();
            app::MeshData d = app::make_mesh(m->mesh);
            float lowest = 1e9f;
            for (size_t i = 0; i < d.vertex_count(); ++i) {
                const float* v = &d.vertices[i * app::MeshData::kStride];
                lowest = std::min(lowest, Vec3(w * engine::Vec4(v[0], v[1], v[2], 1)).y);
            }
            EXPECT_GT(lowest, -0.06f) << m->scene_object().name << " sinks into the ground";
        }
    }
}

// The fork height moves what is drawn: the tines by the full lift (clamped to the
// mast's range), the inner stage by half, so the carriage still runs on the inner
// stage and the inner stage stays in the outer uprights at every height.
TEST(VehicleShapes, TheForksAndTheInnerMastFollowTheForkHeight) {
    Rig r({{"forklift", Vec3(0, 1, 0)}});
    SceneObject& root = r.root();
    auto find = [&](const char* id) {
        SceneObject* o = r.ids.find(std::string("thing0/") + id);
        EXPECT_TRUE(o) << id;
        return o;
    };
    vehicle::ForkliftMast* mast = r.mast();
    ASSERT_TRUE(mast);
    ASSERT_GT(mast->max_height, 1);
    auto bounds_of = [&](const char* id) { return drawn_bounds(*find(id), root); };
    mast->set_height(0);
    const float tine0 = bounds_of("tine_l").lo.y, inner0 = bounds_of("inner_mast").lo.y;
    const float outer_top = bounds_of("mast_l").hi.y;
    struct Case {
        float asked, lift;
    };
    const Case cases[] = {{0.75f, 0.75f}, {1.5f, 1.5f}, {mast->max_height, mast->max_height}, {9, mast->max_height}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        mast->set_height(c.asked);
        EXPECT_NEAR(mast->height(), c.lift, 1e-5f);
        for (const char* tine : {"tine_l", "tine_r", "tine_shank_l", "tine_shank_r"}) {
            EXPECT_NEAR(bounds_of(tine).lo.y, tine0 + c.lift, 1e-3f) << tine;
        }
        Bounds inner = bounds_of("inner_mast");
        EXPECT_NEAR(inner.lo.y, inner0 + c.lift / 2, 1e-3f);
        EXPECT_LT(inner.lo.y, outer_top - 0.3f) << "the inner stage has left the outer uprights";
        Bounds plate = bounds_of("carriage_plate_high");
        EXPECT_GE(plate.lo.y, inner.lo.y);
        EXPECT_LE(plate.hi.y, inner.hi.y) << "the carriage has run off the inner stage";
    }
}

// The plane's propellers turn with its engine while it is the vehicle driven, about
// their own axis and in place; with its controller switched off (a truck is driven)
// they stand still.
TEST(VehicleShapes, PropellersTurnWithTheEngineOfTheDrivenVehicle) {
    struct Case {
        const char* name;
        bool switched_off;  // the plane's controller off, a truck beside it driven
        float throttle;
        float turns_per_second;
    };
    const Case cases[] = {{"idle", false, 0, app::propeller_turns_per_second(0)},
                          {"full throttle", false, 1, app::propeller_turns_per_second(1)},
                          {"a truck is driven", true, 1, 0}};
    EXPECT_GT(app::propeller_turns_per_second(1), 2 * app::propeller_turns_per_second(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vehicle_rig::Placed> things = {{"cargo_plane", Vec3(0, 1, 0)}};
        if (c.switched_off) things.push_back({"truck", Vec3(40, 1, 0)});
        Rig r(things);
        if (c.switched_off) r.vc().set_enabled(false);
        r.vc().throttle_input = c.throttle;
        r.vc().set_frozen(true);  // stands while its engine runs
        r.h.run_for(1.5f);        // spooled up
        app::Propellers props;
        const float dt = 0.05f;
        props.update(r.h.world(), dt);
        auto renderers = r.root().get_components_in_children<MeshRenderer>();
        int seen = 0;
        for (MeshRenderer* m : renderers) {
            if (m->mesh != engine::MeshKind::Propeller) continue;
            ++seen;
            EXPECT_NEAR(props.angle(*m), 2 * 3.14159265f * c.turns_per_second * dt, 0.02f);
            Mat4 model = m->transform().world_matrix();
            Mat4 t = props.turned(*m, model);
            EXPECT_EQ(Vec3(t[3]), Vec3(model[3]));                                      // in place
            EXPECT_NEAR(glm::dot(Vec3(t[2]), Vec3(model[2])), glm::dot(Vec3(model[2]), Vec3(model[2])), 1e-3f);  // about its axis
        }
        EXPECT_EQ(seen, 4);
    }
}

}  // namespace
