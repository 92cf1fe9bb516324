// The Bullet backend: its construction, the entries that stand for colliders and bodies,
// and finding them in the world. The layout is told in bullet_backend_impl.h.

#include "engine/physics/bullet_backend_impl.h"

namespace engine::bullet_detail {

namespace {

// Skips the narrow phase of trigger pairs during a step: we test them ourselves, per
// collider, through a dispatcher of our own.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool child_pair_filter(const btCollisionShape* s0, const btCollisionShape* s1) {
    if (s0->getUserIndex() != kColliderTag || s1->getUserIndex() != kColliderTag) return true;
    auto* a = static_cast<const ColliderEntry*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderEntry*>(s1->getUserPointer());
    if (!a || !b || a->owner != b->owner) return true;
    return !a->owner->ignored(a, b);
}

}  // namespace

Backend::Backend() {
    // Bullet's pools default to 4,096 contact manifolds and collision algorithms: 4.4 MB
    // written at every scene load. A level peaks at about 40 manifolds and 60
    // algorithms; past the pools Bullet takes them from the heap, with the same result.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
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

Backend::~Backend() {
    for (BulletStepHook* h : std::vector<BulletStepHook*>(hooks_)) h->backend_destroyed();
    hooks_.clear();
    for (BodyEntry* b : bodies_) take_body_out(*b);
    for (ColliderEntry* c : colliders_) take_object_out(*c);
    overlaps_.reset();
    world_.reset();
    for (BodyEntry* b : bodies_) body_pool_.destroy(b);
    for (ColliderEntry* c : colliders_) collider_pool_.destroy(c);
}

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
    ColliderEntry* e = collider_pool_.make();
    e->owner = this;
    e->comp = &c;
    e->ref = Ref<Collider>(&c);
    e->id = next_id_++;
    const std::type_info& t = typeid(c);
    e->kind = kind_of(t);
    uint32_t i = c.handle_index();
    if (slots_.size() <= i) slots_.resize(i + 1);
    slots_[i] = {c.handle_generation(), e, false};
    colliders_.push_back(e);
    awake_.push_back(e);
    look_again_ = true;
    return e;
}

BodyEntry* Backend::ensure_body(RigidBody& rb) {
    if (BodyEntry* b = lookup_body(rb)) return b;
    if (!rb.registered()) return nullptr;
    BodyEntry* b = body_pool_.make();
    b->rb = &rb;
    b->ref = Ref<RigidBody>(&rb);
    b->id = next_id_++;
    uint32_t i = rb.handle_index();
    if (slots_.size() <= i) slots_.resize(i + 1);
    slots_[i] = {rb.handle_generation(), b, true};
    bodies_.push_back(b);
    awake_bodies_.push_back(b);
    attach_dirty_ = true;  // colliders below it now belong to it
    return b;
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
    if (e.body && !e.body->dead) return e.body->rb->scene_object();
    return e.comp->scene_object();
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
    if (e.body) triggers_waiting_ = true;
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
        for (ColliderEntry* c : colliders_)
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
    for (BodyEntry* b : bodies_)
        if (!b->dead && b->parts_dirty && b->body) build_compound(*b);
    std::erase_if(awake_bodies_, [](const BodyEntry* b) { return b->dead; });
    std::erase_if(bodies_, [this](BodyEntry* b) {
        bool dead = b->dead;
        if (dead) body_pool_.destroy(b);
        return dead;
    });
    std::erase_if(colliders_, [this](ColliderEntry* c) {
        bool dead = c->dead;
        if (dead) collider_pool_.destroy(c);
        return dead;
    });
}

}  // namespace engine::bullet_detail

namespace engine {

using bullet_detail::Backend;

BulletPhysics* bullet_physics(World& w) { return dynamic_cast<BulletPhysics*>(w.physics()); }

std::unique_ptr<PhysicsWorld> make_physics_world() { return std::make_unique<Backend>(); }

}  // namespace engine
