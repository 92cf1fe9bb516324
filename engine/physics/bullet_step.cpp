// The step: write-back of poses and velocities, trigger pairs and contacts, and the
// events they turn into.

#include "engine/physics/bullet_backend_impl.h"

namespace engine::bullet_detail {

namespace {

/// Solid points closer than this count as touching (Bullet keeps points up to 2 cm).
constexpr btScalar kTouchDistance = 0.01f;

}  // namespace

// Copies the solved poses and velocities to the components and carries each body's triggers along.
// It has to run before find_trigger_pairs, which judges overlaps at these poses.
void Backend::write_back() {
    for (BodyEntry* bp : awake_bodies_) {
        BodyEntry& b = *bp;
        if (b.dead || !b.in_world || b.kinematic) continue;
        btRigidBody& body = *b.body;
        // A body that fell asleep during this step is still written once, so its resting pose and
        // velocity reach the component; one inactive both before and after is passed over.
        if (!b.active_before && !body.isActive()) continue;
        RigidBody* rb = b.rb;
        b.moved_step = step_no_;
        const btTransform& pose = body.getWorldTransform();
        Quat q = to_quat(pose.getRotation());
        // Bullet's origin is the centre of mass, the object's is not. With com (0, 1, 0), an
        // upright body centred at y 5 puts its object at y 4.
        Vec3 p = to_vec(pose.getOrigin()) - q * b.com;
        Transform& t = rb->scene_object().transform();
        t.set_position(p);
        t.set_rotation(q);
        // Read after both setters so that the stored version covers this write itself.
        b.written_version = chain_version(&rb->scene_object(), nullptr);
        rb->velocity = to_vec(body.getLinearVelocity());
        rb->angular_velocity = to_vec(body.getAngularVelocity());
        b.written_velocity = rb->velocity;
        b.written_angular = rb->angular_velocity;
        // Post-step bounds, so candidate pairs for this step's overlaps are in the cache.
        world_->updateSingleAabb(&body);
        for (ColliderEntry* e : b.triggers)
            if (e->object && e->in_world) {
                // The local offset is already in the mass frame, so it applies to Bullet's pose
                // directly, without the com correction above.
                e->object->setWorldTransform(pose * e->local);
                world_->updateSingleAabb(e->object.get());
            }
    }
}

// Narrows the broadphase's candidate pairs to real overlaps, one record per collider pair. The
// result is sorted by key, which the merge in step and the search in was_pair both depend on.
void Backend::find_trigger_pairs(std::vector<PairRecord>& out) {
    out.clear();
    btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    auto add = [&](ColliderEntry* a, ColliderEntry* b) {
        if (!a || !b || a == b || !a->live || !b->live) return;
        // At least one side must belong to a body; two static colliders never make a pair.
        if (!a->body && !b->body) return;
        if (a->body && a->body == b->body) return;
        if (ignored(a, b)) return;
        // Trigger first; two triggers by id.
        if (b->trigger && (!a->trigger || b->id < a->id)) std::swap(a, b);
        // The trigger's id leads the key even when it is larger: trigger 9 with solid 4 gives (9
        // << 32) | 4, while triggers 9 and 4 give (4 << 32) | 9. was_pair must order its two sides
        // by the same rule.
        out.push_back({pair_key(a->id, b->id), a, b});
    };
    // Neither side moved since the last step: last step's answer stands (a sleeping
    // prop in a zone costs no narrow phase).
    auto moved = [this](const ColliderEntry* e) {
        // The previous step's stamp counts too, because changes made between steps carry that
        // number: in step 11, stamps 10 and 11 both mean moved.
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
        // The tag has to match before the user pointer is cast, since objects added to the Bullet
        // world by others may carry anything there.
        bool t0 = !o0->hasContactResponse() && o0->getUserIndex() == kColliderTag;
        bool t1 = !o1->hasContactResponse() && o1->getUserIndex() == kColliderTag;
        if (!t0 && !t1) continue;
        if (!t0) std::swap(o0, o1);  // o0 is a trigger
        auto* trig = static_cast<ColliderEntry*>(o0->getUserPointer());
        if (o1->getUserIndex() == kBodyTag) {
            auto* body = static_cast<BodyEntry*>(o1->getUserPointer());
            // A body without solid parts has only a placeholder shape, which must not set off
            // triggers.
            if (body == trig->body || body->solids.empty()) continue;
            // Unmoved pairs are carried over part by part, still passing through add so that a
            // part no longer live or now ignored drops out.
            if (!moved(trig) && body->moved_step + 1 < step_no_) {
                for (ColliderEntry* s : body->solids)
                    if (was_pair(trig, s)) add(trig, s);
                continue;
            }
            OverlapTests::Result hit;
            hit.b_children = &child_hits_;
            overlaps_->test({o0, trig->id, trig->build}, {o1, body->id, body->build}, world_->getDispatchInfo(), hit);
            // Child indices follow the order of body->solids. An index out of range, such as -1,
            // is accepted only when the body has a single solid part, where there is no doubt
            // which one was hit.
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
    // Sorting brings equal keys together, so a part reported twice leaves one record.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](auto& x, auto& y) { return x.key == y.key; }), out.end());
}

// Reads the solver's contact points and keeps one record per pair of solid colliders, sorted by
// key for the comparison in step.
void Backend::find_contacts(std::vector<ContactRecord>& out) {
    out.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Distance is negative when the shapes penetrate: -0.002 counts as touching, a gap of
            // 0.015 does not.
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderEntry* a = entry_of(o0, pt.m_index0);
            ColliderEntry* b = entry_of(o1, pt.m_index1);
            if (!a || !b || a == b || !a->live || !b->live || a->trigger || b->trigger) continue;
            if (!a->body && !b->body) continue;
            if (a->body && a->body == b->body) continue;
            if (ignored(a, b)) continue;
            // The lower id always comes first, so a pair keeps its key whichever way round Bullet
            // stores the manifold; swapped remembers the turn for the normal.
            const bool swapped = b->id < a->id;
            if (swapped) std::swap(a, b);
            out.push_back({pair_key(a->id, b->id), a, b, &pt, swapped ? o1 : o0, swapped ? o0 : o1, swapped,
                           uint32_t(out.size())});
        }
    }
    // Ties are sorted by the order found, so unique keeps the first point of each pair.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](auto& x, auto& y) { return x.key == y.key; }), out.end());
}

void Backend::step(World& w, float dt) {
    // Raised before the sync so that stamps made while mirroring carry this step's number.
    ++step_no_;
    sync(w, dt);
    hooks_now_ = hooks_;  // a hook may take itself off while told
    for (BulletStepHook* h : hooks_now_) h->before_step(dt);
    for (BodyEntry* b : awake_bodies_) {
        // Taken after the before_step hooks, so a body they woke or pushed is recorded with its
        // new state.
        b->active_before = b->body && b->in_world && b->body->isActive();
        if (b->body) {
            b->lin_before = b->body->getLinearVelocity();
            b->ang_before = b->body->getAngularVelocity();
        }
    }
    // With zero substeps Bullet advances exactly once by dt, with no accumulator and no
    // interpolated poses.
    world_->stepSimulation(dt, 0, dt);
    write_back();
    hooks_now_ = hooks_;
    for (BulletStepHook* h : hooks_now_) h->after_step(dt);

    find_trigger_pairs(cur_triggers_);
    find_contacts(cur_contacts_);

    events_.clear();
    // Trigger pairs: merge the sorted lists of the previous and this step.
    size_t i = 0, j = 0;
    // A key only in the old list is an exit, only in the new an enter, in both a stay. Old {5, 8}
    // and new {8, 9} give exit 5, stay 8, enter 9.
    while (i < prev_triggers_.size() || j < cur_triggers_.size()) {
        if (j == cur_triggers_.size() || (i < prev_triggers_.size() && prev_triggers_[i].key < cur_triggers_[j].key)) {
            events_.push_back({2, prev_triggers_[i].a, prev_triggers_[i].b, {}, {}});
            ++i;
        } else if (i == prev_triggers_.size() || cur_triggers_[j].key < prev_triggers_[i].key) {
            events_.push_back({0, cur_triggers_[j].a, cur_triggers_[j].b, {}, {}});
            ++j;
        } else {
            events_.push_back({1, cur_triggers_[j].a, cur_triggers_[j].b, {}, {}});
            ++i, ++j;
        }
    }
    // Contacts that began this step.
    i = 0;
    // Only new contacts make events; there is no stay or exit for them. Both lists are sorted, so
    // i only moves forward.
    for (const ContactRecord& c : cur_contacts_) {
        while (i < prev_contacts_.size() && prev_contacts_[i].key < c.key) ++i;
        if (i < prev_contacts_.size() && prev_contacts_[i].key == c.key) continue;
        const btManifoldPoint& pt = *c.pt;
        // Velocities from before the step: the speed of the impact, not what the solver
        // left of it.
        auto vel = [&](const btCollisionObject* o) {
            if (o->getUserIndex() != kBodyTag) return Vec3(0);
            auto* be = static_cast<const BodyEntry*>(o->getUserPointer());
            // Velocity at the contact point, not at the centre: a body spinning at 2 rad/s about
            // y, touched 3 units along x, moves there at 6 units per second.
            btVector3 r = pt.getPositionWorldOnB() - be->body->getCenterOfMassPosition();
            return to_vec(be->lin_before + be->ang_before.cross(r));
        };
        const Vec3 point = to_vec(pt.getPositionWorldOnB());
        // Bullet's normal points from its second object towards its first. Flipped when swapped,
        // it always points from c.b towards c.a.
        const Vec3 normal_on_b = c.swapped ? -to_vec(pt.m_normalWorldOnB) : to_vec(pt.m_normalWorldOnB);
        const Vec3 vel_a = vel(c.obj_a), vel_b = vel(c.obj_b);
        PendingEvent ev{3, c.a, c.b, {}, {}};
        ev.a_sees.object = Ref<SceneObject>(&contact_object(*c.b));
        ev.a_sees.collider = c.b->ref;
        ev.a_sees.point = point;
        ev.a_sees.normal = normal_on_b;
        // Each side gets its own velocity less the other's: at 10 and 4 along one axis, a sees 6
        // and b sees -6.
        ev.a_sees.relative_velocity = vel_a - vel_b;
        ev.b_sees.object = Ref<SceneObject>(&contact_object(*c.a));
        ev.b_sees.collider = c.a->ref;
        ev.b_sees.point = point;
        ev.b_sees.normal = -normal_on_b;
        ev.b_sees.relative_velocity = vel_b - vel_a;
        events_.push_back(std::move(ev));
    }
    // Swapped before the handlers run, so an ignore_collision from a handler edits the records the
    // next step will compare against.
    std::swap(prev_triggers_, cur_triggers_);
    std::swap(prev_contacts_, cur_contacts_);

    // Handed over whole: what handlers do (a query, a removal) never reaches the list
    // being sent, and both lists keep their room from step to step.
    dispatching_.swap(events_);
    dispatch(w, dispatching_);
    dispatching_.clear();
}

void Backend::dispatch(World& w, std::vector<PendingEvent>& events) {
    // While this is above zero, queries made by handlers do not sync the world.
    ++dispatch_depth_;
    for (PendingEvent& ev : events) {
        // The dead flag is read first because comp is valid only while the entry is not dead.
        Collider* a = ev.a->dead ? nullptr : ev.a->comp;
        Collider* b = ev.b->dead ? nullptr : ev.b->comp;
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

}  // namespace engine::bullet_detail
