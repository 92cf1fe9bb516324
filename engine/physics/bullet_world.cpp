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
#include "engine/physics/ground_shape.h"
#include "engine/physics/overlap_tests.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

constexpr int kColliderTag = 0x46480001;  // user index of our collider objects and shapes
constexpr int kBodyTag = 0x46480002;      // user index of our rigid bodies
/// Solid points closer than this count as touching (Bullet keeps points up to 2 cm).
constexpr btScalar kTouchDistance = 0.01f;
constexpr float kMinMass = 1e-3f;

class Backend;
struct BodyEntry;

// Terrain and Road are always static: Bullet's heightfield and triangle meshes do not
// take part in moving bodies.
enum class Kind { Box, Sphere, Capsule, Terrain, Road };

bool is_collider_type(const std::type_info* t) {
    return t == &typeid(BoxCollider) || t == &typeid(SphereCollider) || t == &typeid(CapsuleCollider) ||
           t == &typeid(Terrain) || t == &typeid(RoadSpline);
}

Kind kind_of(const std::type_info& t) {
    if (t == typeid(SphereCollider)) return Kind::Sphere;
    if (t == typeid(CapsuleCollider)) return Kind::Capsule;
    if (t == typeid(Terrain)) return Kind::Terrain;
    if (t == typeid(RoadSpline)) return Kind::Road;
    return Kind::Box;
}

bool always_static(Kind k) { return k == Kind::Terrain || k == Kind::Road; }

struct ShapeKey {
    Kind kind = Kind::Box;
    Vec3 dims{0};  // box size; sphere (r); capsule (r, height, direction); terrain, road (revision, sizes)
    Vec3 center{0};
    Vec3 scale{1};
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry {
    Backend* owner = nullptr;
    Ref<Collider> ref;
    uint32_t id = 0;  // first-sight order: the stable order of events
    Kind kind = Kind::Box;
    bool dead = false;
    bool asleep = false;   // on an inactive object: not visited until it wakes

    bool live = false;     // built and taking part
    bool rebuild = true;   // shape, object or membership must be built again
    bool trigger = false;  // as built
    bool pose_dirty = false;  // a body trigger whose offset changed
    BodyEntry* body = nullptr;
    bool attach_known = false;
    SceneObject* parent_seen = nullptr;
    uint64_t chain_version = ~0ull;

    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static solid or trigger
    bool in_world = false;
    btTransform local = btTransform::getIdentity();  // in the body's mass frame
    // Heightfield samples and road triangles: Bullet reads them in place.
    std::vector<float> samples;
    std::vector<Vec3> mesh_vertices;
    std::vector<int> mesh_indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
    Vec3 shape_offset{0};  // from the object's origin to the shape's own centre, object frame
    std::string fault_logged;
    int child_index = -1;                            // in the body's compound
    uint64_t moved_step = 0;                         // last step its own object moved or changed
    uint32_t build = 0;                              // bumped when its shape or object is replaced
};

struct BodyEntry {
    Ref<RigidBody> ref;
    uint32_t id = 0;
    bool dead = false;
    bool asleep = false;  // on an inactive object, out of the world: passed over until it wakes
    std::vector<ColliderEntry*> solids;    // live solid parts, compound child order
    std::vector<ColliderEntry*> triggers;  // live trigger parts
    bool parts_dirty = true;

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body with no solid part
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    bool in_world = false;
    int group = 0, mask = 0;

    bool kinematic = false;
    float mass = -1;
    btVector3 inertia{0, 0, 0};
    float drag = -1, angular_drag = -1, damping_dt = -1;
    int gravity = -1;  // -1 unknown, 0 off, 1 on
    int freeze = -1;
    Vec3 com{0};
    uint64_t written_version = ~0ull;
    // What the parts' offsets were worked out under: a body moved by script keeps them
    // while its own scale and its ancestors stand as they were.
    uint64_t ancestors_version = ~0ull;
    Vec3 scale_seen{1};
    Vec3 written_velocity{0}, written_angular{0};
    bool active_before = false;
    uint64_t moved_step = 0;  // last step it moved (awake, posed or rebuilt)
    uint32_t build = 0;       // bumped when its compound is replaced
    bool parts_moved = false;  // teleported: its parts' shapes and offsets to be looked at again
    btVector3 lin_before{0, 0, 0}, ang_before{0, 0, 0};  // for the contacts' impact speed
};

uint64_t pair_key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

uint64_t chain_version(const SceneObject* o, const SceneObject* stop) {
    uint64_t v = 0;
    for (; o && o != stop; o = o->parent()) v += o->transform().version() + 1;
    return v;
}

// The same sum, watching each transform on the way so its moves are noticed.
uint64_t watch_chain(SceneObject* o, const SceneObject* stop) {
    uint64_t v = 0;
    for (; o && o != stop; o = o->parent()) {
        o->transform().watch();
        v += o->transform().version() + 1;
    }
    return v;
}

Vec3 abs3(Vec3 v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

btTransform make_transform(Vec3 p, Quat q) { return btTransform(to_bt(glm::normalize(q)), to_bt(p)); }

/// Bullet's damping multiplies velocity by (1 - d)^dt; ours divides it by (1 + drag dt)
/// each step, which stays sane for any drag >= 0.
float bullet_damping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    double keep = std::pow(1.0 / (1.0 + double(drag) * dt), 1.0 / dt);
    return static_cast<float>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// Skips the narrow phase of trigger pairs during a step: we test them ourselves, per
// collider, through a dispatcher of our own.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool child_pair_filter(const btCollisionShape* s0, const btCollisionShape* s1);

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
    Vec3 point, normal_on_b, vel_a, vel_b;
    uint32_t order;  // as found: the first point of a pair speaks for it
    bool operator<(const ContactRecord& o) const { return key != o.key ? key < o.key : order < o.order; }
};

struct PendingEvent {
    int kind;  // 0 enter, 1 stay, 2 exit, 3 contact
    Ref<Collider> a, b;
    Collision a_sees, b_sees;
};

class Backend final : public BulletPhysics {
public:
    Backend() {
        config_ = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        dispatcher_->setNearCallback(near_callback);
        broadphase_ = std::make_unique<btDbvtBroadphase>();
        solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
        world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                           config_.get());
        world_->setGravity(to_bt(gravity));
        last_gravity_ = gravity;
        overlaps_ = std::make_unique<OverlapTests>(*config_);
        gCompoundChildShapePairCallback = child_pair_filter;
        gCompoundCompoundChildShapePairCallback = child_pair_filter;
    }

    ~Backend() override {
        for (BulletStepHook* h : std::vector<BulletStepHook*>(hooks_)) h->backend_destroyed();
        hooks_.clear();
        for (auto& b : bodies_) take_body_out(*b);
        for (auto& c : colliders_) take_object_out(*c);
        overlaps_.reset();
        world_.reset();
    }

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
    std::vector<std::unique_ptr<ColliderEntry>> colliders_;  // first-sight order
    // Those visited each step, first-sight order: colliders on inactive objects sleep
    // here until the world says their object woke, so a level that is not being played
    // costs nothing.
    std::vector<ColliderEntry*> awake_;
    bool awake_sorted_ = true;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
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

bool child_pair_filter(const btCollisionShape* s0, const btCollisionShape* s1) {
    if (s0->getUserIndex() != kColliderTag || s1->getUserIndex() != kColliderTag) return true;
    auto* a = static_cast<const ColliderEntry*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderEntry*>(s1->getUserPointer());
    if (!a || !b || a->owner != b->owner) return true;
    return !a->owner->ignored(a, b);
}

// ---- entries -----------------------------------------------------------------------

ColliderEntry* Backend::lookup_collider(const Collider& c) const {
    uint32_t i = c.handle_index();
    if (!c.registered() || i >= slots_.size()) return nullptr;
    const Slot& s = slots_[i];
    if (s.generation != c.handle_generation() || s.is_body) return nullptr;
    return static_cast<ColliderEntry*>(s.entry);
}

BodyEntry* Backend::lookup_body(const RigidBody& rb) const {
    uint32_t i = rb.handle_index();
    if (!rb.registered() || i >= slots_.size()) return nullptr;
    const Slot& s = slots_[i];
    if (s.generation != rb.handle_generation() || !s.is_body) return nullptr;
    return static_cast<BodyEntry*>(s.entry);
}

ColliderEntry* Backend::ensure_collider(Collider& c) {
    if (ColliderEntry* e = lookup_collider(c)) return e;
    if (!c.registered()) return nullptr;
    auto e = std::make_unique<ColliderEntry>();
    e->owner = this;
    e->ref = Ref<Collider>(&c);
    e->id = next_id_++;
    const std::type_info& t = typeid(c);
    e->kind = kind_of(t);
    uint32_t i = c.handle_index();
    if (slots_.size() <= i) slots_.resize(i + 1);
    slots_[i] = {c.handle_generation(), e.get(), false};
    colliders_.push_back(std::move(e));
    awake_.push_back(colliders_.back().get());
    look_again_ = true;
    return colliders_.back().get();
}

BodyEntry* Backend::ensure_body(RigidBody& rb) {
    if (BodyEntry* b = lookup_body(rb)) return b;
    if (!rb.registered()) return nullptr;
    auto b = std::make_unique<BodyEntry>();
    b->ref = Ref<RigidBody>(&rb);
    b->id = next_id_++;
    uint32_t i = rb.handle_index();
    if (slots_.size() <= i) slots_.resize(i + 1);
    slots_[i] = {rb.handle_generation(), b.get(), true};
    bodies_.push_back(std::move(b));
    awake_bodies_.push_back(bodies_.back().get());
    attach_dirty_ = true;  // colliders below it now belong to it
    return bodies_.back().get();
}

void Backend::discover(World& w) {
    if (told_of_additions_ && scanned_once_) {
        // In order of addition, which is the order a scan would have met them in for
        // objects built one after another.
        std::vector<Ref<Component>> added;
        std::swap(added, added_);
        for (auto& r : added)
            if (Component* c = r.get()) {
                if (&typeid(*c) == &typeid(RigidBody)) ensure_body(static_cast<RigidBody&>(*c));
                else ensure_collider(static_cast<Collider&>(*c));
            }
        return;
    }
    scanned_once_ = true;
    added_.clear();
    for (SceneObject* o : w.objects())
        for (auto& c : o->components()) {
            if (!c->registered()) continue;
            // type_info addresses: one per type in our statically linked programs, and
            // far cheaper than operator== (a string compare on a miss).
            const Component& comp = *c;
            const std::type_info* t = &typeid(comp);
            if (t == &typeid(RigidBody)) {
                ensure_body(static_cast<RigidBody&>(*c));
            } else if (is_collider_type(t)) {
                auto& col = static_cast<Collider&>(*c);
                if (!lookup_collider(col)) ensure_collider(col);
            }
        }
}

ColliderEntry* Backend::entry_of(const btCollisionObject* obj, int child) const {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kColliderTag) return static_cast<ColliderEntry*>(obj->getUserPointer());
    if (obj->getUserIndex() == kBodyTag) {
        auto* b = static_cast<BodyEntry*>(obj->getUserPointer());
        if (child >= 0 && child < static_cast<int>(b->solids.size())) return b->solids[child];
        if (b->solids.size() == 1) return b->solids[0];
    }
    return nullptr;
}

SceneObject& Backend::contact_object(ColliderEntry& e) const {
    Collider* c = e.ref.get();
    if (e.body)
        if (RigidBody* rb = e.body->ref.get()) return rb->scene_object();
    return c->scene_object();
}

void Backend::end_pairs_of(const ColliderEntry* e) {
    auto drop_t = [e](const PairRecord& p) { return p.a == e || p.b == e; };
    prev_triggers_.erase(std::remove_if(prev_triggers_.begin(), prev_triggers_.end(), drop_t), prev_triggers_.end());
    auto drop_c = [e](const ContactRecord& p) { return p.a == e || p.b == e; };
    prev_contacts_.erase(std::remove_if(prev_contacts_.begin(), prev_contacts_.end(), drop_c), prev_contacts_.end());
}

void Backend::take_object_out(ColliderEntry& e) {
    if (e.object && e.in_world) world_->removeCollisionObject(e.object.get());
    e.in_world = false;
}

void Backend::take_body_out(BodyEntry& b) {
    if (b.body && b.in_world) world_->removeRigidBody(b.body.get());
    b.in_world = false;
}

// A part switched off, re-flagged or moved to another body leaves its body's lists, so
// the compound is built without it and its trigger is not posed back into the world.
void Backend::leave_body(ColliderEntry& e) {
    if (!e.body) return;
    auto& s = e.body->solids;
    auto& t = e.body->triggers;
    if (std::find(s.begin(), s.end(), &e) != s.end()) e.body->parts_dirty = true;
    s.erase(std::remove(s.begin(), s.end(), &e), s.end());
    t.erase(std::remove(t.begin(), t.end(), &e), t.end());
}

void Backend::set_attachment(ColliderEntry& e, BodyEntry* body) {
    if (e.body == body) return;
    leave_body(e);
    e.body = body;
    if (e.live) {
        end_pairs_of(&e);
        take_object_out(e);
        e.live = false;
    }
    e.rebuild = true;
    e.chain_version = ~0ull;
}

void Backend::forget(const Object& o) {
    uint32_t i = o.handle_index();
    if (!o.registered() || i >= slots_.size()) return;
    Slot& s = slots_[i];
    if (s.generation != o.handle_generation() || !s.entry) return;
    if (s.is_body) {
        auto* b = static_cast<BodyEntry*>(s.entry);
        for (BulletStepHook* h : std::vector<BulletStepHook*>(hooks_))
            if (b->body) h->body_destroyed(b->body.get());
        take_body_out(*b);
        for (auto& c : colliders_)
            if (c->body == b) {
                set_attachment(*c, nullptr);
                c->attach_known = false;
            }
        b->dead = true;
        attach_dirty_ = true;
    } else {
        auto* e = static_cast<ColliderEntry*>(s.entry);
        end_pairs_of(e);
        take_object_out(*e);
        set_attachment(*e, nullptr);
        e->live = false;
        e->dead = true;
    }
    s = Slot{};
    garbage_ = true;
    look_again_ = true;
}

void Backend::collect_garbage() {
    if (!garbage_ || dispatch_depth_ > 0) return;
    garbage_ = false;
    // Bodies first: a dead collider's shape may still sit in a compound until rebuilt.
    for (auto& b : bodies_)
        if (!b->dead && b->parts_dirty && b->body) build_compound(*b);
    std::erase_if(awake_bodies_, [](const BodyEntry* b) { return b->dead; });
    std::erase_if(bodies_, [](const std::unique_ptr<BodyEntry>& b) { return b->dead; });
    std::erase_if(colliders_, [](const std::unique_ptr<ColliderEntry>& c) { return c->dead; });
}

// ---- mirroring -----------------------------------------------------------------------

Vec3 shape_dims(Kind kind, const Collider& c) {
    switch (kind) {
        case Kind::Box: return static_cast<const BoxCollider&>(c).size;
        case Kind::Sphere: return Vec3(static_cast<const SphereCollider&>(c).radius, 0, 0);
        case Kind::Capsule: {
            auto& cc = static_cast<const CapsuleCollider&>(c);
            return Vec3(cc.radius, cc.height, float(cc.direction));
        }
        case Kind::Terrain: {
            auto& tr = static_cast<const Terrain&>(c);
            return Vec3(float(tr.revision()), float(tr.heights.size()), tr.spacing * 1000.0f + float(tr.columns));
        }
        case Kind::Road: {
            auto& rd = static_cast<const RoadSpline&>(c);
            return Vec3(float(rd.revision()), float(rd.points.size()), rd.width);
        }
    }
    return Vec3(0);
}

// A part's pose is kept relative to its body, so the body's own moves do not count.
const SceneObject* chain_stop(const ColliderEntry& e) {
    if (!e.body) return nullptr;
    const RigidBody* rb = e.body->ref.get();
    return rb ? &rb->scene_object() : nullptr;
}

// Most colliders stand still with the same fields from one step to the next; this answers
// that without building a shape key or a fault text. Anything it does not vouch for
// (ground, roads, parts not yet placed) takes the full path, which then finds the same.
// `poses_quiet`: no watched transform moved since the last look, so no chain did.
bool unchanged(const ColliderEntry& e, const Collider& c, bool poses_quiet) {
    if (!e.live || e.rebuild || !e.attach_known || always_static(e.kind)) return false;
    const SceneObject& so = c.scene_object();
    if (so.parent() != e.parent_seen || !c.enabled || !so.active_in_hierarchy()) return false;
    if (c.is_trigger != e.trigger || c.center.get() != e.key.center || shape_dims(e.kind, c) != e.key.dims) return false;
    if (!e.body && !e.in_world) return false;
    // A body that moved asks its parts to look again (chain_version ~0).
    if (poses_quiet && e.chain_version != ~0ull) return true;
    return chain_version(&so, chain_stop(e)) == e.chain_version;
}

void Backend::sync_collider(ColliderEntry& e) {
    Collider* c = e.ref.get();
    if (!c) {  // removed without forget (should not happen): drop it quietly
        end_pairs_of(&e);
        take_object_out(e);
        set_attachment(e, nullptr);
        e.dead = true;
        garbage_ = true;
        return;
    }
    SceneObject& so = c->scene_object();
    if (!e.attach_known || so.parent() != e.parent_seen) {
        RigidBody* rb = always_static(e.kind) ? nullptr : c->attached_rigidbody();
        set_attachment(e, rb ? ensure_body(*rb) : nullptr);
        e.attach_known = true;
        e.parent_seen = so.parent();
    }
    std::string fault;
    if (e.kind == Kind::Terrain) fault = static_cast<Terrain*>(c)->fault();
    else if (e.kind == Kind::Road) fault = static_cast<RoadSpline*>(c)->fault();
    if (!fault.empty() && fault != e.fault_logged && log_) {
        log_->error("physics: " + std::string(e.kind == Kind::Terrain ? "Terrain" : "RoadSpline") + " on '" + so.name +
                    "': " + fault + "; it has no collider");
    }
    e.fault_logged = fault;
    if (!c->live() || !fault.empty()) {
        if (e.live) {
            end_pairs_of(&e);
            take_object_out(e);
            leave_body(e);
            e.live = false;
            e.rebuild = true;
        }
        // Only a backend its world tells of activations may stop looking.
        if (told_of_additions_ && !so.active_in_hierarchy()) e.asleep = true;
        return;
    }

    ShapeKey key = e.key;
    key.center = c->center;
    key.dims = shape_dims(e.kind, *c);
    // Ground and roads are watched too, since a sync may pass over every collider (one
    // under a body watches the body, which moves every step: it costs looks, not results).
    uint64_t cv = watch_chain(&so, chain_stop(e));
    bool moved = cv != e.chain_version;
    if (moved) key.scale = abs3(so.transform().lossy_scale());

    if (e.live && e.trigger != c->is_trigger) {
        end_pairs_of(&e);
        take_object_out(e);
        leave_body(e);
        e.live = false;
        e.rebuild = true;
    }
    if (e.rebuild || !(key == e.key)) {
        take_object_out(e);
        e.key = key;
        e.trigger = c->is_trigger;
        Vec3 s = key.scale;
        switch (e.kind) {
            case Kind::Box: {
                Vec3 h = glm::max(abs3(key.dims) * s * 0.5f, Vec3(1e-3f));
                e.shape = std::make_unique<btBoxShape>(to_bt(h));
                break;
            }
            case Kind::Sphere:
                e.shape = std::make_unique<btSphereShape>(std::max(1e-3f, std::fabs(key.dims.x) * std::max({s.x, s.y, s.z})));
                break;
            case Kind::Capsule: {
                int axis = std::clamp(int(key.dims.z), 0, 2);
                float along = s[axis];
                float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                float r = std::max(1e-3f, std::fabs(key.dims.x) * across);
                float cyl = std::max(0.0f, std::fabs(key.dims.y) * along - 2 * r);
                if (axis == 0) e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
                else if (axis == 2) e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
                else e.shape = std::make_unique<btCapsuleShape>(r, cyl);
                break;
            }
            case Kind::Terrain: build_terrain_shape(e, *static_cast<Terrain*>(c)); break;
            case Kind::Road: build_road_shape(e, *static_cast<RoadSpline*>(c), s); break;
        }
        ++e.build;
        e.shape->setUserIndex(kColliderTag);
        e.shape->setUserPointer(&e);
        if (e.trigger || !e.body) {
            e.object = std::make_unique<btCollisionObject>();
            e.object->setCollisionShape(e.shape.get());
            e.object->setUserIndex(kColliderTag);
            e.object->setUserPointer(&e);
            e.object->setFriction(0.6f);
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            e.object->setCollisionFlags(flags);
        } else {
            e.object.reset();
        }
        if (e.body) {
            auto& list = e.trigger ? e.body->triggers : e.body->solids;
            if (std::find(list.begin(), list.end(), &e) == list.end()) {
                list.push_back(&e);
                std::sort(list.begin(), list.end(), [](auto* x, auto* y) { return x->id < y->id; });
            }
            if (!e.trigger) e.body->parts_dirty = true;
        }
        e.live = true;
        e.rebuild = false;
        e.moved_step = step_no_;
        if (e.body) e.body->moved_step = step_no_;
        moved = true;
    }

    if (moved) {
        e.chain_version = cv;
        Transform& t = so.transform();
        Quat rot = t.rotation();
        Vec3 centre = always_static(e.kind) ? t.position() + rot * (c->center.get() + e.shape_offset) : t.transform_point(c->center);
        if (e.body) {
            RigidBody* rb = e.body->ref.get();
            Transform& bt = rb->scene_object().transform();
            Quat inv = glm::inverse(bt.rotation());
            Vec3 lp = inv * (centre - bt.position()) - rb->center_of_mass;
            btTransform local = make_transform(lp, inv * rot);
            if (!(local == e.local)) {
                e.local = local;
                e.body->moved_step = step_no_;
                if (e.trigger) e.pose_dirty = true;
                else e.body->parts_dirty = true;
            }
        } else {
            e.object->setWorldTransform(make_transform(centre, rot));
            e.moved_step = step_no_;
            if (e.in_world) world_->updateSingleAabb(e.object.get());
        }
    }
    if (e.object && !e.in_world && !e.body) {
        // Bodies add their triggers once they are posed (pose_body_triggers).
        int group = e.trigger ? bullet_group::ZoneTrigger : bullet_group::Static;
        int mask = e.trigger ? (bullet_group::Dynamic | bullet_group::Kinematic | bullet_group::BodyTrigger)
                             : (bullet_group::Dynamic | bullet_group::BodyTrigger);
        world_->addCollisionObject(e.object.get(), group, mask);
        e.in_world = true;
    }
}

void Backend::build_terrain_shape(ColliderEntry& e, const Terrain& t) {
    e.samples.resize(t.heights.size());
    for (size_t i = 0; i < t.heights.size(); ++i) e.samples[i] = float(t.heights[i]) * t.height_step;
    float lo = 0, hi = 0;
    t.height_range(lo, hi);
    // Bullet centres the field on its bounds: the middle of the grid and of the heights.
    if (hi - lo < 0.01f) hi = lo + 0.01f;
    auto shape = std::make_unique<GroundShape>(t.columns, t.rows, e.samples.data(), lo, hi);
    shape->setLocalScaling(btVector3(t.spacing, 1, t.spacing));
    e.shape_offset = Vec3(t.width() * 0.5f, (lo + hi) * 0.5f, t.length() * 0.5f);
    e.shape = std::move(shape);
}

void Backend::build_road_shape(ColliderEntry& e, const RoadSpline& r, Vec3 scale) {
    RoadGeometry g = road_geometry(r);
    e.mesh_vertices.clear();
    e.mesh_indices.clear();
    for (const RoadPart* part : {&g.deck, &g.kerbs, &g.barriers}) {
        if (part == &g.deck && !r.solid) continue;
        int base = int(e.mesh_vertices.size());
        e.mesh_vertices.insert(e.mesh_vertices.end(), part->positions.begin(), part->positions.end());
        for (uint32_t i : part->indices) e.mesh_indices.push_back(base + int(i));
    }
    e.shape_offset = Vec3(0);
    if (e.mesh_indices.empty()) {
        // Nothing solid (a deck left to the ground, no kerbs): a tiny box far below keeps
        // the entry simple and touches nothing.
        e.mesh_array.reset();
        e.shape = std::make_unique<btBoxShape>(btVector3(0.01f, 0.01f, 0.01f));
        e.shape_offset = Vec3(0, -1000, 0);
        return;
    }
    btIndexedMesh m;
    m.m_numTriangles = int(e.mesh_indices.size() / 3);
    m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(e.mesh_indices.data());
    m.m_triangleIndexStride = 3 * sizeof(int);
    m.m_numVertices = int(e.mesh_vertices.size());
    m.m_vertexBase = reinterpret_cast<const unsigned char*>(e.mesh_vertices.data());
    m.m_vertexStride = sizeof(Vec3);
    m.m_indexType = PHY_INTEGER;
    m.m_vertexType = PHY_FLOAT;
    e.mesh_array = std::make_unique<btTriangleIndexVertexArray>();
    e.mesh_array->addIndexedMesh(m, PHY_INTEGER);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(e.mesh_array.get(), true);
    shape->setLocalScaling(to_bt(scale));
    e.shape = std::move(shape);
}

void Backend::build_compound(BodyEntry& b) {
    b.parts_dirty = false;
    ++b.build;
    auto compound = std::make_unique<btCompoundShape>(false, int(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderEntry* e = b.solids[i];
        e->child_index = int(i);
        compound->addChildShape(e->local, e->shape.get());
    }
    btCollisionShape* shape = compound.get();
    if (b.solids.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.25f);
        shape = b.placeholder.get();
    }
    bool was_in = b.in_world;
    take_body_out(b);
    if (b.body) b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    b.mass = -1;  // inertia follows the new shape
    if (was_in && b.body) {
        add_body_to_world(b);
        // A body that lost or gained a part may no longer rest where it slept.
        if (!b.kinematic) b.body->activate(true);
    }
}

void Backend::add_body_to_world(BodyEntry& b) {
    if (b.solids.empty()) {
        b.group = bullet_group::Dynamic;
        b.mask = 0;  // a body made only of triggers touches nothing itself
    } else if (b.kinematic) {
        b.group = bullet_group::Kinematic;
        b.mask = bullet_group::Dynamic | bullet_group::ZoneTrigger | bullet_group::BodyTrigger;
    } else {
        b.group = bullet_group::Dynamic;
        b.mask = bullet_group::Solids | bullet_group::Triggers;
    }
    world_->addRigidBody(b.body.get(), b.group, b.mask);
    b.in_world = true;
    if (b.gravity == 0) b.body->setGravity(btVector3(0, 0, 0));
}

void Backend::sync_body(BodyEntry& b, float dt) {
    RigidBody* rb = b.ref.get();
    if (!rb) {
        take_body_out(b);
        b.dead = true;
        garbage_ = true;
        return;
    }
    SceneObject& so = rb->scene_object();
    if (!so.active_in_hierarchy()) {
        take_body_out(b);
        // As for colliders: only a backend told of activations may stop looking.
        if (told_of_additions_) b.asleep = true;
        return;
    }
    Transform& t = so.transform();
    bool created = false;
    if (!b.body) {
        build_compound(b);
        b.com = rb->center_of_mass;
        btTransform pose = make_transform(t.position() + t.rotation() * b.com, t.rotation());
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        btCollisionShape* shape = b.solids.empty() ? static_cast<btCollisionShape*>(b.placeholder.get()) : b.compound.get();
        btRigidBody::btRigidBodyConstructionInfo info(1, b.motion.get(), shape, btVector3(1, 1, 1));
        info.m_friction = 0.6f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(kBodyTag);
        b.body->setUserPointer(&b);
        b.body->setSleepingThresholds(0.2f, 0.2f);
        b.written_version = chain_version(&so, nullptr);
        b.ancestors_version = chain_version(so.parent(), nullptr);
        b.scale_seen = t.local_scale();
        b.body->setLinearVelocity(to_bt(rb->velocity));
        b.body->setAngularVelocity(to_bt(rb->angular_velocity));
        b.written_velocity = rb->velocity;
        b.written_angular = rb->angular_velocity;
        b.mass = -1;
        created = true;
    } else if (b.parts_dirty) {
        build_compound(b);
    }
    btRigidBody& body = *b.body;

    // Mass and inertia (kinematic bodies keep theirs aside: mass 0 while held).
    float mass = std::max(rb->mass, kMinMass);
    if (mass != b.mass) {
        b.mass = mass;
        btCollisionShape* shape = body.getCollisionShape();
        shape->calculateLocalInertia(mass, b.inertia);
        if (!b.kinematic) {
            body.setMassProps(mass, b.inertia);
            body.updateInertiaTensor();
        }
    }
    if (rb->drag != b.drag || rb->angular_drag != b.angular_drag || dt != b.damping_dt) {
        b.drag = rb->drag;
        b.angular_drag = rb->angular_drag;
        b.damping_dt = dt;
        body.setDamping(bullet_damping(rb->drag, dt), bullet_damping(rb->angular_drag, dt));
    }
    int gravity = rb->use_gravity ? 1 : 0;
    if (gravity != b.gravity) {
        b.gravity = gravity;
        if (gravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(world_->getGravity());
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }
    int freeze = rb->freeze_rotation ? 1 : 0;
    if (freeze != b.freeze) {
        b.freeze = freeze;
        body.setAngularFactor(freeze ? 0.0f : 1.0f);
        if (freeze) {
            body.setAngularVelocity(btVector3(0, 0, 0));
            rb->angular_velocity = Vec3(0);
            b.written_angular = Vec3(0);
        }
    }

    // Kinematic switch without drift: the motion state holds the pose being kept.
    if (rb->is_kinematic != b.kinematic || created) {
        bool was_in = b.in_world;
        take_body_out(b);
        b.motion->setWorldTransform(body.getWorldTransform());
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        if (rb->is_kinematic) {
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setActivationState(DISABLE_DEACTIVATION);
            body.setMassProps(0, btVector3(0, 0, 0));
            body.updateInertiaTensor();
        } else {
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(b.mass, b.inertia);
            body.updateInertiaTensor();
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        if (!created || rb->is_kinematic) {
            rb->velocity = Vec3(0);
            rb->angular_velocity = Vec3(0);
        }
        b.written_velocity = rb->velocity;
        b.written_angular = rb->angular_velocity;
        b.kinematic = rb->is_kinematic;
        if (created && !b.kinematic) {
            body.setLinearVelocity(to_bt(rb->velocity));
            body.setAngularVelocity(to_bt(rb->angular_velocity));
        }
        (void)was_in;
    }

    // Moved by a behaviour (or its parent was): teleport.
    uint64_t v = chain_version(&so, nullptr);
    bool teleported = false;
    if (v != b.written_version) {
        b.written_version = v;
        Vec3 com = rb->center_of_mass;
        btTransform pose = make_transform(t.position() + t.rotation() * com, t.rotation());
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        b.motion->setWorldTransform(pose);
        if (!b.kinematic) body.activate(true);
        if (b.in_world) world_->updateSingleAabb(&body);
        teleported = true;
        // The parts' offsets from the body hold through a move or a turn of the body
        // alone (their own moves under it are watched); a new scale of the body or a
        // moved ancestor may change their shapes or layout: sync looks at them again
        // before this step, not the next.
        uint64_t above = chain_version(so.parent(), nullptr);
        if (above != b.ancestors_version || t.local_scale() != b.scale_seen) {
            b.ancestors_version = above;
            b.scale_seen = t.local_scale();
            for (ColliderEntry* e : b.solids) e->chain_version = ~0ull;
            for (ColliderEntry* e : b.triggers) e->chain_version = ~0ull;
            b.parts_moved = true;
        }
    }

    if (b.kinematic) {
        rb->velocity = Vec3(0);
        rb->angular_velocity = Vec3(0);
        b.written_velocity = Vec3(0);
        b.written_angular = Vec3(0);
    } else {
        if (rb->velocity != b.written_velocity) {
            body.setLinearVelocity(to_bt(rb->velocity));
            b.written_velocity = rb->velocity;
            body.activate(true);
        }
        if (rb->angular_velocity != b.written_angular) {
            body.setAngularVelocity(to_bt(rb->freeze_rotation ? Vec3(0) : rb->angular_velocity));
            b.written_angular = rb->angular_velocity;
            body.activate(true);
        }
        const btQuaternion rot = body.getWorldTransform().getRotation();
        for (Vec3 imp : rb->pending_relative_impulses) body.applyCentralImpulse(quatRotate(rot, to_bt(imp)));
        for (Vec3 imp : rb->pending_impulses) body.applyCentralImpulse(to_bt(imp));
        for (Vec3 f : rb->pending_forces) body.applyCentralForce(to_bt(f));
        if (!rb->pending_relative_impulses.empty() || !rb->pending_impulses.empty() || !rb->pending_forces.empty())
            body.activate(true);
    }
    rb->pending_relative_impulses.clear();
    rb->pending_impulses.clear();
    rb->pending_forces.clear();

    if (!b.in_world) {
        add_body_to_world(b);
        teleported = true;
    }
    if (teleported || created) {
        b.moved_step = step_no_;
        pose_body_triggers(b);
    }
}

void Backend::pose_body_triggers(BodyEntry& b) {
    const btTransform& pose = b.body->getWorldTransform();
    for (ColliderEntry* e : b.triggers) {
        if (!e->object) continue;
        e->pose_dirty = false;
        e->object->setWorldTransform(pose * e->local);
        if (!e->in_world) {
            world_->addCollisionObject(e->object.get(), bullet_group::BodyTrigger,
                                       bullet_group::Solids | bullet_group::Triggers);
            e->in_world = true;
        } else {
            world_->updateSingleAabb(e->object.get());
        }
    }
}

// A query sees this body as Bullet has it: nothing moved it, switched it off or changed
// its parts since the last sync.
bool pose_current(const BodyEntry& b) {
    const RigidBody* rb = b.ref.get();
    if (!rb || !b.body || !b.in_world || b.parts_dirty || b.parts_moved) return false;
    const SceneObject& so = rb->scene_object();
    return so.active_in_hierarchy() && chain_version(&so, nullptr) == b.written_version;
}

void Backend::sync(World& w, float dt, bool for_query) {
    log_ = &w.log();
    if (gravity != last_gravity_) {
        last_gravity_ = gravity;
        world_->setGravity(to_bt(gravity));
        for (auto& b : bodies_)
            if (b->body && b->gravity == 1) b->body->setGravity(to_bt(gravity));
    }
    discover(w);
    if (attach_dirty_) {
        attach_dirty_ = false;
        look_again_ = true;
        for (auto& c : colliders_) c->attach_known = false;
    }
    if (!awake_sorted_) {
        std::sort(awake_.begin(), awake_.end(), [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
        awake_sorted_ = true;
    }
    uint64_t moves = Transform::watched_changes();
    uint64_t fields = Collider::Changes::now();
    uint64_t activity = SceneObject::ActivityChanges::now();
    bool poses_quiet = moves == moves_seen_;
    bool quiet = poses_quiet && fields == fields_seen_ && activity == activity_seen_ && !look_again_;
    moves_seen_ = moves;
    fields_seen_ = fields;
    activity_seen_ = activity;
    look_again_ = false;
    if (!quiet) {
        for (size_t i = 0; i < awake_.size(); ++i) {
            ColliderEntry& e = *awake_[i];
            if (e.dead) continue;
            if (Collider* c = e.ref.get(); c && unchanged(e, *c, poses_quiet)) continue;
            sync_collider(e);
        }
        std::erase_if(awake_, [](const ColliderEntry* e) { return e->dead || e->asleep; });
    }
    if (!awake_bodies_sorted_) {
        std::sort(awake_bodies_.begin(), awake_bodies_.end(), [](const BodyEntry* x, const BodyEntry* y) { return x->id < y->id; });
        awake_bodies_sorted_ = true;
    }
    bool fell_asleep = false;
    for (BodyEntry* b : awake_bodies_) {
        if (b->dead || (for_query && pose_current(*b))) continue;
        sync_body(*b, dt);
        fell_asleep |= b->asleep;
    }
    if (fell_asleep) std::erase_if(awake_bodies_, [](const BodyEntry* b) { return b->asleep; });
    // By index: a part looked at again may name a body not seen before.
    for (size_t i = 0; i < awake_bodies_.size(); ++i) {
        BodyEntry& b = *awake_bodies_[i];
        if (b.dead || !b.parts_moved) continue;
        b.parts_moved = false;
        std::vector<ColliderEntry*> parts(b.solids);
        parts.insert(parts.end(), b.triggers.begin(), b.triggers.end());
        for (ColliderEntry* e : parts)
            if (!e->dead) sync_collider(*e);
        sync_body(b, dt);  // a new compound and its inertia
    }
    // Body triggers not yet in the world (new parts of an existing body).
    for (BodyEntry* b : awake_bodies_)
        if (!b->dead && b->in_world)
            for (ColliderEntry* e : b->triggers)
                if (e->object && (!e->in_world || e->pose_dirty)) {
                    pose_body_triggers(*b);
                    break;
                }
    collect_garbage();
}

// ---- stepping ---------------------------------------------------------------------------

void Backend::write_back() {
    for (BodyEntry* bp : awake_bodies_) {
        BodyEntry& b = *bp;
        if (b.dead || !b.in_world || b.kinematic) continue;
        btRigidBody& body = *b.body;
        if (!b.active_before && !body.isActive()) continue;
        RigidBody* rb = b.ref.get();
        if (!rb) continue;
        b.moved_step = step_no_;
        const btTransform& pose = body.getWorldTransform();
        Quat q = to_quat(pose.getRotation());
        Vec3 p = to_vec(pose.getOrigin()) - q * b.com;
        Transform& t = rb->scene_object().transform();
        t.set_position(p);
        t.set_rotation(q);
        b.written_version = chain_version(&rb->scene_object(), nullptr);
        rb->velocity = to_vec(body.getLinearVelocity());
        rb->angular_velocity = to_vec(body.getAngularVelocity());
        b.written_velocity = rb->velocity;
        b.written_angular = rb->angular_velocity;
        // Post-step bounds, so candidate pairs for this step's overlaps are in the cache.
        world_->updateSingleAabb(&body);
        for (ColliderEntry* e : b.triggers)
            if (e->object && e->in_world) {
                e->object->setWorldTransform(pose * e->local);
                world_->updateSingleAabb(e->object.get());
            }
    }
}

void Backend::find_trigger_pairs(std::vector<PairRecord>& out) {
    out.clear();
    btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    auto add = [&](ColliderEntry* a, ColliderEntry* b) {
        if (!a || !b || a == b || !a->live || !b->live) return;
        if (!a->body && !b->body) return;
        if (a->body && a->body == b->body) return;
        if (ignored(a, b)) return;
        // Trigger first; two triggers by id.
        if (b->trigger && (!a->trigger || b->id < a->id)) std::swap(a, b);
        out.push_back({pair_key(a->id, b->id), a, b});
    };
    // Neither side moved since the last step: last step's answer stands (a sleeping
    // prop in a zone costs no narrow phase).
    auto moved = [this](const ColliderEntry* e) {
        return (e->body ? e->body->moved_step : e->moved_step) + 1 >= step_no_;
    };
    auto was_pair = [this](const ColliderEntry* a, const ColliderEntry* b) {
        if (b->trigger && (!a->trigger || b->id < a->id)) std::swap(a, b);
        uint64_t key = pair_key(a->id, b->id);
        auto it = std::lower_bound(prev_triggers_.begin(), prev_triggers_.end(), PairRecord{key, nullptr, nullptr});
        return it != prev_triggers_.end() && it->key == key;
    };
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        bool t0 = !o0->hasContactResponse() && o0->getUserIndex() == kColliderTag;
        bool t1 = !o1->hasContactResponse() && o1->getUserIndex() == kColliderTag;
        if (!t0 && !t1) continue;
        if (!t0) std::swap(o0, o1);  // o0 is a trigger
        auto* trig = static_cast<ColliderEntry*>(o0->getUserPointer());
        if (o1->getUserIndex() == kBodyTag) {
            auto* body = static_cast<BodyEntry*>(o1->getUserPointer());
            if (body == trig->body || body->solids.empty()) continue;
            if (!moved(trig) && body->moved_step + 1 < step_no_) {
                for (ColliderEntry* s : body->solids)
                    if (was_pair(trig, s)) add(trig, s);
                continue;
            }
            OverlapTests::Result hit;
            hit.b_children = &child_hits_;
            overlaps_->test({o0, trig->id, trig->build}, {o1, body->id, body->build}, world_->getDispatchInfo(), hit);
            for (int c : child_hits_)
                if (c >= 0 && c < int(body->solids.size())) add(trig, body->solids[c]);
                else if (body->solids.size() == 1) add(trig, body->solids[0]);
        } else if (o1->getUserIndex() == kColliderTag) {
            auto* other = static_cast<ColliderEntry*>(o1->getUserPointer());
            if (other->body && other->body == trig->body) continue;
            if (!trig->body && !other->body) continue;
            if (!moved(trig) && !moved(other)) {
                if (was_pair(trig, other)) add(trig, other);
                continue;
            }
            OverlapTests::Result hit;
            overlaps_->test({o0, trig->id, trig->build}, {o1, other->id, other->build}, world_->getDispatchInfo(), hit);
            if (hit.any) add(trig, other);
        }
    }
    overlaps_->end_step();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](auto& x, auto& y) { return x.key == y.key; }), out.end());
}

void Backend::find_contacts(std::vector<ContactRecord>& out) {
    out.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderEntry* a = entry_of(o0, pt.m_index0);
            ColliderEntry* b = entry_of(o1, pt.m_index1);
            if (!a || !b || a == b || !a->live || !b->live || a->trigger || b->trigger) continue;
            if (!a->body && !b->body) continue;
            if (a->body && a->body == b->body) continue;
            if (ignored(a, b)) continue;
            Vec3 point = to_vec(pt.getPositionWorldOnB());
            Vec3 normal = to_vec(pt.m_normalWorldOnB);
            // Velocities from before the step: the speed of the impact, not what the
            // solver left of it.
            auto vel = [&](const btCollisionObject* o) {
                if (o->getUserIndex() != kBodyTag) return Vec3(0);
                auto* be = static_cast<const BodyEntry*>(o->getUserPointer());
                btVector3 r = pt.getPositionWorldOnB() - be->body->getCenterOfMassPosition();
                return to_vec(be->lin_before + be->ang_before.cross(r));
            };
            Vec3 va = vel(o0), vb = vel(o1);
            if (b->id < a->id) {
                std::swap(a, b);
                std::swap(va, vb);
                normal = -normal;
            }
            out.push_back({pair_key(a->id, b->id), a, b, point, normal, va, vb, uint32_t(out.size())});
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](auto& x, auto& y) { return x.key == y.key; }), out.end());
}

void Backend::step(World& w, float dt) {
    ++step_no_;
    sync(w, dt);
    hooks_now_ = hooks_;  // a hook may take itself off while told
    for (BulletStepHook* h : hooks_now_) h->before_step(dt);
    for (BodyEntry* b : awake_bodies_) {
        b->active_before = b->body && b->in_world && b->body->isActive();
        if (b->body) {
            b->lin_before = b->body->getLinearVelocity();
            b->ang_before = b->body->getAngularVelocity();
        }
    }
    world_->stepSimulation(dt, 0, dt);
    write_back();
    hooks_now_ = hooks_;
    for (BulletStepHook* h : hooks_now_) h->after_step(dt);

    find_trigger_pairs(cur_triggers_);
    find_contacts(cur_contacts_);

    events_.clear();
    // Trigger pairs: merge the sorted lists of the previous and this step.
    size_t i = 0, j = 0;
    while (i < prev_triggers_.size() || j < cur_triggers_.size()) {
        if (j == cur_triggers_.size() || (i < prev_triggers_.size() && prev_triggers_[i].key < cur_triggers_[j].key)) {
            events_.push_back({2, prev_triggers_[i].a->ref, prev_triggers_[i].b->ref, {}, {}});
            ++i;
        } else if (i == prev_triggers_.size() || cur_triggers_[j].key < prev_triggers_[i].key) {
            events_.push_back({0, cur_triggers_[j].a->ref, cur_triggers_[j].b->ref, {}, {}});
            ++j;
        } else {
            events_.push_back({1, cur_triggers_[j].a->ref, cur_triggers_[j].b->ref, {}, {}});
            ++i, ++j;
        }
    }
    // Contacts that began this step.
    i = 0;
    for (const ContactRecord& c : cur_contacts_) {
        while (i < prev_contacts_.size() && prev_contacts_[i].key < c.key) ++i;
        if (i < prev_contacts_.size() && prev_contacts_[i].key == c.key) continue;
        PendingEvent ev{3, c.a->ref, c.b->ref, {}, {}};
        ev.a_sees.object = Ref<SceneObject>(&contact_object(*c.b));
        ev.a_sees.collider = c.b->ref;
        ev.a_sees.point = c.point;
        ev.a_sees.normal = c.normal_on_b;
        ev.a_sees.relative_velocity = c.vel_a - c.vel_b;
        ev.b_sees.object = Ref<SceneObject>(&contact_object(*c.a));
        ev.b_sees.collider = c.a->ref;
        ev.b_sees.point = c.point;
        ev.b_sees.normal = -c.normal_on_b;
        ev.b_sees.relative_velocity = c.vel_b - c.vel_a;
        events_.push_back(std::move(ev));
    }
    std::swap(prev_triggers_, cur_triggers_);
    std::swap(prev_contacts_, cur_contacts_);

    // Handed over whole: what handlers do (a query, a removal) never reaches the list
    // being sent, and both lists keep their room from step to step.
    dispatching_.swap(events_);
    dispatch(w, dispatching_);
    dispatching_.clear();
}

void Backend::dispatch(World& w, std::vector<PendingEvent>& events) {
    ++dispatch_depth_;
    for (PendingEvent& ev : events) {
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        // A collider switched off by an earlier handler of this step takes no more part.
        if (!a || !b || !a->live() || !b->live()) continue;
        switch (ev.kind) {
            case 0: w.dispatch_trigger(TriggerEvent::Enter, *a, *b); break;
            case 1: w.dispatch_trigger(TriggerEvent::Stay, *a, *b); break;
            case 2: w.dispatch_trigger(TriggerEvent::Exit, *a, *b); break;
            default: w.dispatch_collision(*a, *b, ev.a_sees, ev.b_sees); break;
        }
    }
    --dispatch_depth_;
}

// ---- queries -------------------------------------------------------------------------

namespace {
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // A sphere that starts inside a collider does not report it (fraction 0), so a
        // cast from inside an object's own collider sees past it.
        if (r.m_hitFraction <= btScalar(1e-6)) return m_closestHitFraction;
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};
}  // namespace

std::optional<SphereCastHit> Backend::sphere_cast(World& w, Vec3 origin, float radius, Vec3 direction,
                                                  float max_distance, bool hit_triggers) {
    float len = glm::length(direction);
    if (!(len > 1e-6f) || !(max_distance > 0) || !std::isfinite(max_distance)) return std::nullopt;
    if (dispatch_depth_ == 0) sync(w, w.physics_step, true);
    Vec3 dir = direction / len;
    btSphereShape sphere(std::max(radius, 1e-3f));
    btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    SweepCallback cb(from.getOrigin(), to.getOrigin());
    cb.m_collisionFilterGroup = bullet_group::Dynamic;
    cb.m_collisionFilterMask = bullet_group::Solids | (hit_triggers ? bullet_group::Triggers : 0);
    world_->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    ColliderEntry* e = entry_of(cb.m_hitCollisionObject, cb.child);
    SphereCastHit hit;
    hit.point = to_vec(cb.m_hitPointWorld);
    hit.distance = cb.m_closestHitFraction * max_distance;
    hit.collider = e ? e->ref.get() : nullptr;
    return hit;
}

std::optional<SphereCastHit> Backend::ray_cast(World& w, Vec3 origin, Vec3 direction, float max_distance,
                                               bool hit_triggers) {
    std::optional<SphereCastHit> hit;
    RayFilter filter;
    filter.hit_triggers = hit_triggers;
    const Ray ray{origin, direction, max_distance};
    ray_casts(w, std::span(&ray, 1), filter, std::span(&hit, 1));
    return hit;
}

namespace {
// The nearest hit the filter lets through. One turned down leaves the nearest so far as
// it was, so Bullet goes on looking past it, and a compound body's part is named by the
// child index Bullet passes with its hit.
struct FilteredRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    FilteredRayCallback(const btVector3& from, const btVector3& to, const BulletPhysics& physics, const RayFilter& filter)
        : ClosestRayResultCallback(from, to), physics(physics), filter(filter) {}
    const BulletPhysics& physics;
    const RayFilter& filter;
    Collider* collider = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = physics.collider_of(r.m_collisionObject, child);
        if (filter.accept && (!c || !filter.accept(*c))) return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};
}  // namespace

void Backend::ray_casts(World& w, std::span<const Ray> rays, const RayFilter& filter,
                        std::span<std::optional<SphereCastHit>> hits) {
    assert(rays.size() == hits.size() && "ray_casts: one hit slot per ray");
    if (dispatch_depth_ == 0 && !rays.empty()) sync(w, w.physics_step, true);
    const int mask = (filter.fixed_only ? bullet_group::Static | bullet_group::Kinematic : bullet_group::Solids) |
                     (filter.hit_triggers ? bullet_group::Triggers : 0);
    for (size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
        const Ray& r = rays[i];
        hits[i].reset();
        float len = glm::length(r.direction);
        if (!(len > 1e-6f) || !(r.max_distance > 0) || !std::isfinite(r.max_distance)) continue;
        btVector3 from = to_bt(r.origin), to = to_bt(r.origin + r.direction / len * r.max_distance);
        FilteredRayCallback cb(from, to, *this, filter);
        cb.m_collisionFilterGroup = bullet_group::Dynamic;
        cb.m_collisionFilterMask = mask;
        world_->rayTest(from, to, cb);
        if (!cb.hasHit()) continue;
        hits[i] = SphereCastHit{to_vec(cb.m_hitPointWorld), cb.m_closestHitFraction * r.max_distance, cb.collider};
    }
}

void Backend::ignore_collision(Collider& a, Collider& b, bool ignore) {
    ColliderEntry* ea = ensure_collider(a);
    ColliderEntry* eb = ensure_collider(b);
    if (!ea || !eb || ea == eb) return;
    uint64_t key = pair_key(std::min(ea->id, eb->id), std::max(ea->id, eb->id));
    if (ignore) ignored_.insert(key);
    else ignored_.erase(key);
    auto drop_t = [key](const PairRecord& p) { return p.key == key; };
    prev_triggers_.erase(std::remove_if(prev_triggers_.begin(), prev_triggers_.end(), drop_t), prev_triggers_.end());
    auto drop_c = [key](const ContactRecord& p) { return p.key == key; };
    prev_contacts_.erase(std::remove_if(prev_contacts_.begin(), prev_contacts_.end(), drop_c), prev_contacts_.end());
    // Existing contact points would otherwise persist: drop the cached pair state.
    auto clean = [this](ColliderEntry* e) {
        btCollisionObject* o = e->object && e->in_world ? e->object.get()
                               : e->body && e->body->in_world ? static_cast<btCollisionObject*>(e->body->body.get())
                                                             : nullptr;
        if (o && o->getBroadphaseHandle())
            broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher_.get());
    };
    clean(ea);
    clean(eb);
    // The cached overlap answers of these two no longer hold.
    for (ColliderEntry* e : {ea, eb}) {
        e->moved_step = step_no_;
        if (e->body) e->body->moved_step = step_no_;
    }
}

}  // namespace

BulletPhysics* bullet_physics(World& w) { return dynamic_cast<BulletPhysics*>(w.physics()); }

std::unique_ptr<PhysicsWorld> make_physics_world() { return std::make_unique<Backend>(); }

}  // namespace engine
