// Mirroring the scene into Bullet: one sync walks the awake colliders and bodies, and
// each collider is built, re-flagged or posed again as its fields and transforms say.

#include "engine/physics/bullet_backend_impl.h"

namespace engine::bullet_detail {

namespace {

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
    return e.body ? &e.body->rb->scene_object() : nullptr;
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

}  // namespace

void Backend::sync_collider(ColliderEntry& e) {
    Collider* c = e.comp;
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
            if (e.trigger) triggers_waiting_ = true;
            else e.body->parts_dirty = true;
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
            RigidBody* rb = e.body->rb;
            Transform& bt = rb->scene_object().transform();
            Quat inv = glm::inverse(bt.rotation());
            Vec3 lp = inv * (centre - bt.position()) - rb->center_of_mass;
            btTransform local = make_transform(lp, inv * rot);
            if (!(local == e.local)) {
                e.local = local;
                e.body->moved_step = step_no_;
                if (e.trigger) {
                    e.pose_dirty = true;
                    triggers_waiting_ = true;
                } else {
                    e.body->parts_dirty = true;
                }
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

// A query sees this body as Bullet has it: nothing moved it, switched it off or changed
// its parts since the last sync.
bool pose_current(const BodyEntry& b) {
    const RigidBody* rb = b.rb;
    if (!b.body || !b.in_world || b.parts_dirty || b.parts_moved) return false;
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
            if (unchanged(e, *e.comp, poses_quiet)) continue;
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
    // Body triggers not yet in the world (new parts of an existing body). One on a body
    // out of the world goes in with its body; it is looked for again until then.
    if (triggers_waiting_) {
        triggers_waiting_ = false;
        for (BodyEntry* b : awake_bodies_)
            if (!b->dead)
                for (ColliderEntry* e : b->triggers)
                    if (e->object && (!e->in_world || e->pose_dirty)) {
                        if (!b->in_world) {
                            triggers_waiting_ = true;
                            break;
                        }
                        pose_body_triggers(*b);
                        break;
                    }
    }
    collect_garbage();
}

}  // namespace engine::bullet_detail
