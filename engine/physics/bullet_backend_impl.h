#pragma once
// The Bullet backend.
//
// Every step mirrors the world's colliders and bodies into Bullet (created on first
// sight, rebuilt when their shape, trigger flag or body changes, posed again when a
// behaviour moved them), steps Bullet once, writes dynamic poses and velocities back,
// and turns overlaps and contacts into events.
//
// Layout in Bullet:
//   - a RigidBody is one btRigidBody with a compound of its solid colliders (those on
//     its object and on children without a body of their own);
//   - a static solid collider is its own btCollisionObject;
//   - every trigger is its own btCollisionObject without contact response, posed from
//     its body after each step. Bullet only finds candidate pairs for triggers (the
//     dispatcher skips them); overlaps are decided per collider at the post-step pose
//     by the closest-point algorithms (engine/physics/overlap_tests.h), which name the
//     compound child.
// Contacts come from the dispatcher's manifolds (child index per point).
//
// Events of a step go out after the whole step is mirrored back, in the order of the
// pair's first-sight ids (trigger pairs first, then contacts). A pair whose collider is
// disabled, deactivated, removed, re-flagged or moved to another body ends silently.
//
// Private to engine/physics: the backend's entries and class, shared by its files
// (bookkeeping, mirroring colliders, mirroring bodies, the step, queries).

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "engine/core/world.h"
#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "engine/physics/bullet_backend.h"
#include "engine/physics/collider.h"
#include "engine/physics/entry_pool.h"
#include "engine/physics/ground_shape.h"
#include "engine/physics/overlap_tests.h"
#include "engine/physics/rigid_body.h"

namespace engine::bullet_detail {

inline constexpr int kColliderTag = 0x46480001;  // user index of our collider objects and shapes
inline constexpr int kBodyTag = 0x46480002;      // user index of our rigid bodies

class Backend;
struct BodyEntry;

// Terrain and Road are always static: Bullet's heightfield and triangle meshes do not
// take part in moving bodies.
enum class Kind { Box, Sphere, Capsule, Terrain, Road };

inline bool is_collider_type(const std::type_info* t) {
    return t == &typeid(BoxCollider) || t == &typeid(SphereCollider) || t == &typeid(CapsuleCollider) ||
           t == &typeid(Terrain) || t == &typeid(RoadSpline);
}

inline Kind kind_of(const std::type_info& t) {
    if (t == typeid(SphereCollider)) return Kind::Sphere;
    if (t == typeid(CapsuleCollider)) return Kind::Capsule;
    if (t == typeid(Terrain)) return Kind::Terrain;
    if (t == typeid(RoadSpline)) return Kind::Road;
    return Kind::Box;
}

inline bool always_static(Kind k) { return k == Kind::Terrain || k == Kind::Road; }

struct ShapeKey {
    Kind kind = Kind::Box;
    Vec3 dims{0};  // box size; sphere (r); capsule (r, height, direction); terrain, road (revision, sizes)
    Vec3 center{0};
    Vec3 scale{1};
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry {
    // What every step reads (the pair and contact looks, the body's write-back), at the
    // front; what only a rebuild reads, behind.
    uint32_t id = 0;  // first-sight order: the stable order of events
    uint32_t build = 0;  // bumped when its shape or object is replaced
    BodyEntry* body = nullptr;
    uint64_t moved_step = 0;  // last step its own object moved or changed
    // The component, for as long as the entry is not dead: the world tells the backend
    // (forget) before it lets a collider go.
    Collider* comp = nullptr;
    Kind kind = Kind::Box;
    bool dead = false;
    bool asleep = false;   // on an inactive object: not visited until it wakes
    bool live = false;     // built and taking part
    bool rebuild = true;   // shape, object or membership must be built again
    bool trigger = false;  // as built
    bool pose_dirty = false;  // a body trigger whose offset changed
    bool in_world = false;
    bool attach_known = false;
    std::unique_ptr<btCollisionObject> object;  // static solid or trigger
    Backend* owner = nullptr;  // asked by the compound pair filter
    btTransform local = btTransform::getIdentity();  // in the body's mass frame
    SceneObject* parent_seen = nullptr;
    uint64_t chain_version = ~0ull;
    ShapeKey key;

    Ref<Collider> ref;  // for events, which outlive the entry
    std::unique_ptr<btCollisionShape> shape;
    // Heightfield samples and road triangles: Bullet reads them in place.
    std::vector<float> samples;
    std::vector<Vec3> mesh_vertices;
    std::vector<int> mesh_indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
    Vec3 shape_offset{0};  // from the object's origin to the shape's own centre, object frame
    std::string fault_logged;
    int child_index = -1;  // in the body's compound
};

struct BodyEntry {
    // What every step reads, at the front (the mirror, the write-back, the contacts'
    // impact speeds); what only a rebuild or a teleport reads, behind.
    // The component, for as long as the entry is not dead (see ColliderEntry::comp).
    RigidBody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    uint64_t written_version = ~0ull;
    uint64_t moved_step = 0;  // last step it moved (awake, posed or rebuilt)
    uint32_t id = 0;
    uint32_t build = 0;       // bumped when its compound is replaced
    bool dead = false;
    bool asleep = false;  // on an inactive object, out of the world: passed over until it wakes
    bool in_world = false;
    bool kinematic = false;
    bool active_before = false;
    bool parts_dirty = true;
    bool parts_moved = false;  // teleported: its parts' shapes and offsets to be looked at again
    int gravity = -1;  // -1 unknown, 0 off, 1 on
    int freeze = -1;
    float mass = -1;
    float drag = -1, angular_drag = -1, damping_dt = -1;
    Vec3 com{0};
    Vec3 written_velocity{0}, written_angular{0};
    btVector3 lin_before{0, 0, 0}, ang_before{0, 0, 0};  // for the contacts' impact speed
    std::vector<ColliderEntry*> solids;    // live solid parts, compound child order
    std::vector<ColliderEntry*> triggers;  // live trigger parts

    Ref<RigidBody> ref;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body with no solid part
    std::unique_ptr<btDefaultMotionState> motion;
    int group = 0, mask = 0;
    btVector3 inertia{0, 0, 0};
    // What the parts' offsets were worked out under: a body moved by script keeps them
    // while its own scale and its ancestors stand as they were.
    uint64_t ancestors_version = ~0ull;
    Vec3 scale_seen{1};
};

inline uint64_t pair_key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

inline uint64_t chain_version(const SceneObject* o, const SceneObject* stop) {
    uint64_t v = 0;
    for (; o && o != stop; o = o->parent()) v += o->transform().version() + 1;
    return v;
}

inline btTransform make_transform(Vec3 p, Quat q) { return btTransform(to_bt(glm::normalize(q)), to_bt(p)); }

struct PairRecord {
    uint64_t key;
    ColliderEntry* a;
    ColliderEntry* b;
    bool operator<(const PairRecord& o) const { return key < o.key; }
};

struct ContactRecord {
    uint64_t key;
    ColliderEntry* a;
    ColliderEntry* b;
    // The point that speaks for the pair, read only for a contact that begins: valid
    // only until this step's events are built (a removal frees manifolds).
    const btManifoldPoint* pt;
    const btCollisionObject* obj_a;  // a's side of the manifold (body or object)
    const btCollisionObject* obj_b;
    bool swapped;    // a is the manifold's second side
    uint32_t order;  // as found: the first point of a pair speaks for it
    bool operator<(const ContactRecord& o) const { return key != o.key ? key < o.key : order < o.order; }
};

struct PendingEvent {
    int kind;  // 0 enter, 1 stay, 2 exit, 3 contact
    // Entries are freed only between steps, never while their events go out; one whose
    // collider went during the dispatch is dead by then.
    ColliderEntry* a;
    ColliderEntry* b;
    Collision a_sees, b_sees;
};

class Backend final : public BulletPhysics {
public:
    Backend();
    ~Backend() override;

    // ---- PhysicsWorld ----
    void step(World& w, float dt) override;
    std::optional<SphereCastHit> sphere_cast(World& w, Vec3 origin, float radius, Vec3 direction, float max_distance,
                                             bool hit_triggers) override;
    std::optional<SphereCastHit> ray_cast(World& w, Vec3 origin, Vec3 direction, float max_distance,
                                          bool hit_triggers) override;
    void ray_casts(World& w, std::span<const Ray> rays, const RayFilter& filter,
                   std::span<std::optional<SphereCastHit>> hits) override;
    void ignore_collision(Collider& a, Collider& b, bool ignore) override;
    void forget(const Object& o) override;
    void on_component_added(Component& c) override {
        told_of_additions_ = true;
        const std::type_info* t = &typeid(c);
        if (t == &typeid(RigidBody) || is_collider_type(t)) added_.emplace_back(&c);
    }
    void on_object_activated(SceneObject& o) override {
        for (auto& c : o.components())
            if (Component& comp = *c; &typeid(comp) == &typeid(RigidBody)) {
                if (BodyEntry* b = lookup_body(static_cast<RigidBody&>(comp)); b && b->asleep) {
                    b->asleep = false;
                    awake_bodies_.push_back(b);
                    awake_bodies_sorted_ = false;
                }
            } else if (auto* col = component_cast<Collider>(c.get()))
                if (ColliderEntry* e = lookup_collider(*col); e && e->asleep) {
                    e->asleep = false;
                    awake_.push_back(e);
                    awake_sorted_ = false;
                    look_again_ = true;
                }
    }

    // ---- BulletPhysics ----
    btDiscreteDynamicsWorld& dynamics() override { return *world_; }
    btRigidBody* find_body(const RigidBody& rb) const override {
        const BodyEntry* b = lookup_body(rb);
        return b && b->in_world ? b->body.get() : nullptr;
    }
    Collider* collider_of(const btCollisionObject* obj, int child) const override {
        ColliderEntry* e = entry_of(obj, child);
        return e ? e->ref.get() : nullptr;
    }
    void add_hook(BulletStepHook* h) override {
        if (std::find(hooks_.begin(), hooks_.end(), h) == hooks_.end()) hooks_.push_back(h);
    }
    void remove_hook(BulletStepHook* h) override { hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), h), hooks_.end()); }

    bool ignored(const ColliderEntry* a, const ColliderEntry* b) const {
        if (ignored_.empty()) return false;
        uint32_t lo = std::min(a->id, b->id), hi = std::max(a->id, b->id);
        return ignored_.count(pair_key(lo, hi)) != 0;
    }

private:
    // Handle index -> entry, for O(1) lookups from components.
    struct Slot {
        uint32_t generation = 0;
        void* entry = nullptr;
        bool is_body = false;
    };

    /// `for_query`: only what a query sees (poses, membership, shapes); velocities,
    /// impulses and mass wait for the step.
    void sync(World& w, float dt, bool for_query = false);
    void discover(World& w);
    ColliderEntry* ensure_collider(Collider& c);
    BodyEntry* ensure_body(RigidBody& rb);
    ColliderEntry* lookup_collider(const Collider& c) const;
    BodyEntry* lookup_body(const RigidBody& rb) const;
    void sync_collider(ColliderEntry& e);
    void sync_body(BodyEntry& b, float dt);
    void build_compound(BodyEntry& b);
    void build_terrain_shape(ColliderEntry& e, const Terrain& t);
    void build_road_shape(ColliderEntry& e, const RoadSpline& r, Vec3 scale);
    void pose_body_triggers(BodyEntry& b);
    void set_attachment(ColliderEntry& e, BodyEntry* body);
    void leave_body(ColliderEntry& e);
    void take_object_out(ColliderEntry& e);
    void take_body_out(BodyEntry& b);
    void add_body_to_world(BodyEntry& b);
    void end_pairs_of(const ColliderEntry* e);
    void collect_garbage();
    void write_back();
    void find_trigger_pairs(std::vector<PairRecord>& out);
    void find_contacts(std::vector<ContactRecord>& out);
    void dispatch(World& w, std::vector<PendingEvent>& events);
    ColliderEntry* entry_of(const btCollisionObject* obj, int child) const;
    SceneObject& contact_object(ColliderEntry& e) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<OverlapTests> overlaps_;

    std::vector<Slot> slots_;
    // The entries' own room; the lists below point into it.
    EntryPool<ColliderEntry> collider_pool_;
    EntryPool<BodyEntry> body_pool_;
    std::vector<ColliderEntry*> colliders_;  // first-sight order
    // Those visited each step, first-sight order: colliders on inactive objects sleep
    // here until the world says their object woke, so a level that is not being played
    // costs nothing.
    std::vector<ColliderEntry*> awake_;
    bool awake_sorted_ = true;
    std::vector<BodyEntry*> bodies_;
    // Bodies not asleep, first-sight order (the order they join Bullet's world in).
    std::vector<BodyEntry*> awake_bodies_;
    bool awake_bodies_sorted_ = true;
    uint32_t next_id_ = 1;
    uint64_t step_no_ = 0;  // steps begun; moved_step stamps compare against it
    // New components, when the world tells us of them; otherwise every sync scans.
    bool told_of_additions_ = false;
    bool scanned_once_ = false;
    std::vector<Ref<Component>> added_;
    bool attach_dirty_ = false;
    // What the colliders' look at the last sync saw: while no watched transform moved, no
    // collider field and no object's activity changed and nothing was added, woken or
    // removed, every collider is as Bullet has it and a sync passes over them all.
    uint64_t moves_seen_ = ~0ull;     // Transform::watched_changes()
    uint64_t fields_seen_ = ~0ull;    // Collider::Changes
    uint64_t activity_seen_ = ~0ull;  // SceneObject::ActivityChanges
    bool look_again_ = true;
    // A body's trigger may wait to be posed into the world (new, rebuilt, taken out or
    // given a new offset): only then does a sync look over the bodies' triggers.
    bool triggers_waiting_ = false;
    bool garbage_ = false;
    int dispatch_depth_ = 0;
    Vec3 last_gravity_{0};

    std::vector<PairRecord> prev_triggers_, cur_triggers_;
    std::vector<ContactRecord> prev_contacts_, cur_contacts_;
    std::vector<PendingEvent> events_, dispatching_;
    std::unordered_set<uint64_t> ignored_;
    std::vector<BulletStepHook*> hooks_;
    std::vector<BulletStepHook*> hooks_now_;  // the step's copy, its room kept
    std::vector<int> child_hits_;
    Log* log_ = nullptr;
};

}  // namespace engine::bullet_detail
