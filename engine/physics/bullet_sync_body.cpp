// Mirroring rigid bodies into Bullet: the compound of their solid parts, mass, damping,
// gravity, freezes, kinematic flag and poses set by script.

#include "engine/physics/bullet_backend_impl.h"

namespace engine::bullet_detail {

namespace {

// Bullet reads mass 0 as immovable, so a dynamic body is held to at least this mass.
constexpr float kMinMass = 1e-3f;

/// Bullet's damping multiplies velocity by (1 - d)^dt; ours divides it by (1 + drag dt)
/// each step, which stays sane for any drag >= 0.
float bullet_damping(float drag, float dt) {
    // Without drag there is nothing to damp, and dt 0 would divide by zero below.
    if (drag <= 0 || dt <= 0) return 0;
    // The power 1/dt cancels the power dt that Bullet applies. With drag 1 and dt 0.02, keep is
    // (1/1.02)^50, about 0.37, and damping about 0.63; one step then scales velocity by 0.37^0.02,
    // about 0.98, which is 1/1.02.
    double keep = std::pow(1.0 / (1.0 + double(drag) * dt), 1.0 / dt);
    return static_cast<float>(std::clamp(1.0 - keep, 0.0, 1.0));
}

}  // namespace

// Gathers the solid parts into one shape, in the order of b.solids. The compound only points at
// the child shapes; each collider entry owns its own. Runs before the Bullet body exists as well
// as after, hence the checks on b.body.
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
    // The sphere gives a body without solids a usable inertia: 0.4 * 1 * 0.25^2 = 0.025 for mass
    // 1. It collides with nothing, because add_body_to_world gives such a body mask 0.
    if (b.solids.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.25f);
        shape = b.placeholder.get();
    }
    bool was_in = b.in_world;
    take_body_out(b);
    // The body must point at the new shape before the next line frees the old compound.
    if (b.body) b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    // sync_body clamps mass to kMinMass or more, so -1 matches no real mass and forces the inertia
    // to be worked out again.
    b.mass = -1;  // inertia follows the new shape
    if (was_in && b.body) {
        add_body_to_world(b);
        // A body that lost or gained a part may no longer rest where it slept.
        if (!b.kinematic) b.body->activate(true);
    }
}

// Group and mask are fixed when the body is added, so a change of parts or of the kinematic flag
// has to take the body out and come back through here. The empty case is tested first and so also
// covers kinematic bodies.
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

// Brings one Bullet body in line with its component. The order matters: shape before inertia,
// inertia before the kinematic switch that uses it, pose before impulses given in body space, and
// entry into the world last, once group and mask can be chosen.
void Backend::sync_body(BodyEntry& b, float dt) {
    RigidBody* rb = b.rb;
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
        // Bullet's origin for a body is its centre of mass. An unrotated object at (0, 1, 0) with
        // centre (0, 0.5, 0) is posed at (0, 1.5, 0); sync_collider subtracts the same centre from
        // each part's offset.
        btTransform pose = make_transform(t.position() + t.rotation() * b.com, t.rotation());
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        btCollisionShape* shape = b.solids.empty() ? static_cast<btCollisionShape*>(b.placeholder.get()) : b.compound.get();
        // Mass 1 and unit inertia only start the body off as dynamic; b.mass = -1 below has the
        // real values set in this same call.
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
    // dt is compared too, because the converted damping depends on the step length.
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
            // The flag decides whether the world hands its gravity to this body, both on adding it
            // and when world gravity changes.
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
        // A zero factor stops new spin but leaves existing spin alone, so that is cleared
        // separately.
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
        // Leaving the world here makes the in_world test at the end add the body again under its
        // new group and mask.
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
            // Plain setActivationState does not override DISABLE_DEACTIVATION, so a released body
            // must be forced back before it can sleep again.
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        // A switch drops the velocity, but a newly created dynamic body keeps its starting one,
        // which is put back below after the zeroing above.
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
        // Bullet derives the motion state's pose from the interpolation transform, so a stale one
        // would show the body at its old place.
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
            // unchanged() refuses its shortcut for this value, so sync_collider recomputes scale
            // and offset.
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
        // Comparing with the last value exchanged singles out a script's change; otherwise
        // Bullet's own velocity stands.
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
        // Turned into world space with the pose after any teleport: under a quarter turn about y,
        // (0, 0, 1) pushes along (1, 0, 0).
        for (Vec3 imp : rb->pending_relative_impulses) body.applyCentralImpulse(quatRotate(rot, to_bt(imp)));
        for (Vec3 imp : rb->pending_impulses) body.applyCentralImpulse(to_bt(imp));
        for (Vec3 f : rb->pending_forces) body.applyCentralForce(to_bt(f));
        if (!rb->pending_relative_impulses.empty() || !rb->pending_impulses.empty() || !rb->pending_forces.empty())
            body.activate(true);
    }
    // Cleared for kinematic bodies too, which discard them. sync may call this method twice in one
    // pass, and the second call must not apply them again.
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

// Trigger objects are separate from the compound, so they do not follow the body by themselves;
// each is placed at the body's pose times its local offset. Needs b.body to exist.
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
            // Setting a transform does not refresh the broadphase box, so overlaps would still be
            // sought at the old place.
            world_->updateSingleAabb(e->object.get());
        }
    }
}

}  // namespace engine::bullet_detail
