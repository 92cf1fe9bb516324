/*
 * Owns a running application's scene objects and drives them through creation, waking, per-frame
 * hooks, events, removal and calls by name. A behaviour goes from register_component to awake and
 * on_enable, waits in pending_start_ for run_starts, then sits in the run lists kept by set_live
 * until it is disabled or removed. Removal has two stages: the handle goes first, so Refs resolve
 * to null, and compact() frees the memory later, which is why loops test registered(). Callbacks
 * may add, disable or remove things, so the code holds Refs, iterates by index or takes a queue
 * over before calling out.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <unordered_map>

#include "engine/core/schema.h"
#include "engine/media/assets.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_manager.h"

namespace engine {

// Members initialise in declaration order, so clock_ is ready when scheduler_ takes it.
// SceneManager gets a World whose assets_ and later members do not exist yet, so its constructor
// must not use them.
World::World(WorldConfig config)
    : scheduler_(clock_), random_(config.seed), store_(std::make_unique<MemoryStore>()),
      scenes_(std::make_unique<SceneManager>(*this)), assets_(std::make_unique<Assets>()) {
    clock_.fixed_frame_time = config.fixed_frame_time;
    physics_step = config.physics_step;
    // Without physics the pointer stays null, hence the null tests before its uses here.
    if (config.physics) physics_ = make_physics_world();
}

World::~World() {
    // Tear down without callbacks: the application is gone.
    for (auto& o : objects_)
        if (o) {
            // Handles go for the whole world before anything is freed, so a Ref read while
            // objects_.clear() runs destructors gives null, not a half-destroyed object.
            for (auto& c : o->components_) handles_.remove(*c);
            handles_.remove(*o);
        }
    // Components are freed while the physics backend still exists; physics_ is reset only after
    // them.
    objects_.clear();
    physics_.reset();
}

void World::set_physics(std::unique_ptr<PhysicsWorld> p) { physics_ = std::move(p); }

// ---- objects ---------------------------------------------------------------

SceneObject& World::create_object(std::string name, SceneObject* parent) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    SceneObject& ref = *o;
    handles_.add(ref, this);
    // Creation order of the object; register_component uses it as the high half of the live-list
    // key.
    ref.order_ = next_object_order_++;
    ref.scene_index_ = scene_index_;
    objects_.push_back(std::move(o));
    if (parent) {
        SceneObject::ShapeChanges::bump();
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        // A child of a kept object counts as kept too, and takes over the scene index -1 that
        // keep_across_scenes gave its parent.
        ref.kept_ = parent->kept_;
        ref.scene_index_ = parent->scene_index_;
    }
    ref.active_in_hierarchy_ = parent ? parent->active_in_hierarchy_ : true;
    // Inactive objects are recorded as well: whether one wakes is decided when the batch closes,
    // from its state at that moment.
    if (batch_depth_ > 0) {
        ref.in_batch_ = true;
        batch_.push_back(&ref);
    } else if (ref.active_in_hierarchy_) {
        wake(ref);
    }
    return ref;
}

void World::begin_batch() { ++batch_depth_; }

void World::end_batch() {
    // Only the outermost close does the work. A close without an open batch is ignored, so the
    // depth cannot go negative.
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    std::vector<Ref<SceneObject>> pending;
    // The in_batch_ flags are cleared for the whole batch before the first wake, so a component
    // that an awake() adds to a later active object wakes at once through register_component.
    for (SceneObject* o : batch_) {
        o->in_batch_ = false;
        pending.emplace_back(o);
    }
    // Emptied before waking, because an awake() may call instantiate, which opens and closes a
    // batch of its own on this same list.
    batch_.clear();
    for (auto& r : pending)
        if (SceneObject* o = r.get())
            if (o->active_in_hierarchy_) wake(*o);
}

void World::register_component(SceneObject& o, Component& c) {
    handles_.add(c, this);
    c.owner_ = &o;
    SceneObject::ShapeChanges::bump();
    // The key sorts by object first, then by component: object 2 with component 7 gives 2 * 2^32 +
    // 7 = 8589934599. A component added late to an early object therefore still comes before those
    // of later objects.
    live_.added(c, uint64_t{o.order_} << 32 | next_component_order_++);
    if (physics_) physics_->on_component_added(c);
    if (auto* b = component_cast<Behaviour>(&c)) {
        behaviours_.push_back(b);
        // Unlike the live-list key, this counts behaviours in order of registration alone; starts
        // and hooks run in this order.
        b->order_ = next_behaviour_order_++;
        const TypeInfo* info = c.type_info();
        // A type without a description is assumed to have both hooks. The flags must be final
        // before the first set_live, which uses them to pick the lists to insert into and later to
        // erase from.
        b->has_update_ = !info || info->has_update;
        b->has_late_update_ = !info || info->has_late_update;
        // In an open batch or on an inactive object nothing is called here; wake() does it when
        // the batch closes or the object is activated.
        if (o.active_in_hierarchy_ && !o.in_batch_) {
            // Added to a live object: wakes at once.
            b->awoken_ = true;
            b->awake();
            // awake() may have removed or disabled the behaviour or deactivated its object, so
            // every condition is read again.
            if (b->registered() && b->enabled_ && o.active_in_hierarchy_) enable_behaviour(*b);
        }
    }
}

void World::wake(SceneObject& o) {
    // Components may be added while we iterate: index, re-check size.
    Ref<SceneObject> self(o);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!self || !o.active_in_hierarchy_) return;
        auto* b = component_cast<Behaviour>(o.components_[i].get());
        if (!b || !b->registered()) continue;
        // awake() runs once in a behaviour's life, while on_enable comes again at each
        // reactivation. The flag is set before the call, so a nested wake() does not repeat it.
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
        }
        // enable_notified_ is tested as well, since awake() may already have led to the enable.
        if (self && b->registered() && b->enabled_ && o.active_in_hierarchy_ && !b->enable_notified_) enable_behaviour(*b);
    }
}

void World::enable_behaviour(Behaviour& b) {
    // This guard and its twin in disable_behaviour make on_enable and on_disable strictly
    // alternate.
    if (b.enable_notified_) return;
    b.enable_notified_ = true;
    // A behaviour that has not started is kept off the run lists until run_starts; one that has
    // started rejoins them at once.
    set_live(b, b.started_);
    // Enabling, disabling and enabling again before the first start queues it twice; run_starts
    // drops the duplicate.
    if (!b.started_) pending_start_.emplace_back(b);
    b.on_enable();
}

void World::disable_behaviour(Behaviour& b, bool stop_sequences) {
    // Comes before the early return, so the scheduler is told even when on_enable was never sent.
    if (stop_sequences) scheduler_.stop(b, {});
    if (!b.enable_notified_) return;
    // State and run lists change before the callback, so an on_disable that enables the behaviour
    // again counts as a fresh enable.
    b.enable_notified_ = false;
    set_live(b, false);
    b.on_disable();
}

void World::on_object_activated(SceneObject& o) {
    if (physics_) physics_->on_object_activated(o);
    if (o.in_batch_) return;  // wakes when the batch closes
    wake(o);
}

void World::on_object_deactivated(SceneObject& o) {
    // Walks by index because on_disable may add components to this object.
    for (size_t i = 0; i < o.components_.size(); ++i)
        if (auto* b = component_cast<Behaviour>(o.components_[i].get()))
            if (b->registered()) disable_behaviour(*b, true);
}

void World::destroy(SceneObject& o) {
    // A second request for the same object is ignored. Until flush_removals the object stays
    // registered and keeps running.
    if (o.destroy_queued_) return;
    o.destroy_queued_ = true;
    destroy_objects_.emplace_back(o);
}

// Components have no queued flag. A duplicate entry is harmless: after the first removal its Ref
// gives null.
void World::destroy(Component& c) { destroy_components_.emplace_back(c); }

void World::keep_across_scenes(SceneObject& o) {
    // Marks the whole tree from its root, because remove_scene_objects_now looks at roots only and
    // a kept child would go with an unkept root.
    SceneObject& r = o.root();
    std::function<void(SceneObject&)> mark = [&](SceneObject& x) {
        x.kept_ = true;
        x.scene_index_ = -1;
        for (SceneObject* c : x.children_) mark(*c);
    };
    mark(r);
}

SceneObject* World::find_object(const std::string& name, bool include_inactive) const {
    for (auto& o : objects_)
        if (o && o->registered() && o->name == name && (include_inactive || o->active_in_hierarchy_)) return o.get();
    return nullptr;
}

SceneObject* World::find_with_tag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o && o->registered() && o->active_in_hierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::objects() const {
    std::vector<SceneObject*> out;
    // Removed objects stay in objects_ until compact(), so they are filtered out here, as in the
    // searches and the count.
    for (auto& o : objects_)
        if (o && o->registered()) out.push_back(o.get());
    return out;
}

size_t World::object_count() const {
    size_t n = 0;
    for (auto& o : objects_)
        if (o && o->registered()) ++n;
    return n;
}

SceneObject* World::instantiate(SceneObject& tmpl, std::optional<Vec3> position, std::optional<Quat> rotation,
                                SceneObject* parent) {
    // Maps each copied object and component to its copy; the remap pass below reads it.
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> comps;  // (source, copy)
    // The open batch holds back awake() until fields, references and placement are complete.
    begin_batch();
    std::function<SceneObject&(SceneObject&, SceneObject*)> copy = [&](SceneObject& src, SceneObject* p) -> SceneObject& {
        SceneObject& dst = create_object(src.name, p);
        dst.tag = src.tag;
        // The flags are written directly, without activation callbacks. An object whose own flag
        // is off gets false under an active parent too, and its children then inherit that false.
        dst.active_self_ = src.active_self_;
        dst.active_in_hierarchy_ = src.active_self_ && (p ? p->active_in_hierarchy_ : true);
        dst.transform_.set_local_position(src.transform_.local_position());
        dst.transform_.set_local_rotation(src.transform_.local_rotation());
        dst.transform_.set_local_scale(src.transform_.local_scale());
        map[&src] = &dst;
        for (auto& c : src.components_) {
            if (!c->registered()) continue;
            const TypeInfo* info = c->type_info();
            // Without a description there is no way to create or fill a copy: the component is
            // logged and left out, and the rest of the hierarchy is still copied.
            if (!info || !info->create) {
                const Component& comp = *c;
                log_.error("instantiate: component of type " + std::string(typeid(comp).name()) + " on \"" + src.name +
                           "\" cannot be copied (not registered)");
                continue;
            }
            std::unique_ptr<Component> nc = info->create();
            Component* raw = nc.get();
            // Only described fields are copied; other members keep what create() gave them. This
            // happens before add_component, so registration already sees the copied values.
            for (auto& f : info->fields) f.codec->copy(f.address(*raw), f.address(*c));
            // enabled_ is copied apart from the described fields. The cast relies on create()
            // making the same type as the source.
            if (auto* sb = component_cast<Behaviour>(c.get())) static_cast<Behaviour*>(raw)->enabled_ = sb->enabled_;
            dst.add_component(std::move(nc));
            map[c.get()] = raw;
            comps.emplace_back(c.get(), raw);
        }
        for (SceneObject* ch : std::vector<SceneObject*>(src.children_)) copy(*ch, &dst);
        return dst;
    };
    SceneObject& root = copy(tmpl, parent);
    if (!parent) {
        // The copy's own flag is the template's; a root copy is active in hierarchy iff its flag says so.
        root.active_in_hierarchy_ = root.active_self_;
    }
    // A pointer to something outside the template is returned unchanged, so the copy shares that
    // target with the template.
    RefRemap remap = [&](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Needs the finished map: a field may refer to an object or component that was copied after
    // its owner.
    for (auto& [src, dst] : comps) {
        const TypeInfo* info = dst->type_info();
        for (auto& f : info->fields)
            if (f.codec->remap) f.codec->remap(f.address(*dst), remap);
    }
    // When omitted, the template's local values stand. Set before the batch closes, so awake()
    // sees the final placement.
    if (position) root.transform_.set_position(*position);
    if (rotation) root.transform_.set_rotation(*rotation);
    end_batch();
    return &root;
}

// ---- removal ---------------------------------------------------------------

void World::notify_destroy(Behaviour& b) {
    // on_destroy goes only to behaviours that had awake(), and once: the flag is set before the
    // call in case the callback leads back here.
    if (b.awoken_ && !b.destroyed_notified_) {
        b.destroyed_notified_ = true;
        b.on_destroy();
    }
}

// Detaches a component without any callback; callers send on_disable and on_destroy beforehand.
// The memory stays until compact(), so index loops over components_ keep their positions.
void World::unregister_component(Component& c) {
    if (auto* b = component_cast<Behaviour>(&c)) {
        scheduler_.drop(*b);
        forget_behaviour(b);
    }
    if (physics_) physics_->forget(c);
    SceneObject::ShapeChanges::bump();
    live_.removed(c);
    handles_.remove(c);
    needs_compact_ = true;
}

void World::remove_component_now(Component& c) {
    if (!c.registered()) return;
    if (auto* b = component_cast<Behaviour>(&c)) {
        if (b->enable_notified_) disable_behaviour(*b, true);
        notify_destroy(*b);
    }
    // The callbacks may already have removed the component, so it is checked again.
    if (c.registered()) unregister_component(c);
}

void World::remove_now(SceneObject& o) {
    if (!o.registered()) return;
    // Callbacks first, for the whole subtree, while everything is still reachable:
    // every on_disable, then every on_destroy.
    std::vector<Ref<Behaviour>> subtree;
    // Collects parents before their children, as Refs, so a behaviour removed by an earlier
    // callback is skipped in both passes below.
    std::function<void(SceneObject&)> collect = [&](SceneObject& x) {
        for (auto& c : x.components_)
            if (auto* b = component_cast<Behaviour>(c.get()))
                if (b->registered()) subtree.emplace_back(b);
        for (SceneObject* ch : x.children_)
            if (ch->registered()) collect(*ch);
    };
    collect(o);
    for (auto& r : subtree)
        if (Behaviour* b = r.get())
            if (b->enable_notified_) disable_behaviour(*b, true);
    for (auto& r : subtree)
        if (Behaviour* b = r.get()) notify_destroy(*b);
    std::function<void(SceneObject&)> unregister = [&](SceneObject& x) {
        for (SceneObject* ch : x.children_) unregister(*ch);
        for (auto& c : x.components_)
            if (c->registered()) unregister_component(*c);
        // Lets a wake() that is still looping over this object stop.
        x.active_in_hierarchy_ = false;
        handles_.remove(x);
    };
    unregister(o);
    SceneObject::ShapeChanges::bump();
    // Only the top of the subtree is unlinked. Links inside it can stay, since all of it is freed
    // together in compact().
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
    }
    needs_compact_ = true;
}

void World::flush_removals() {
    // Removal callbacks may queue more removals: loop until quiet.
    while (!destroy_components_.empty() || !destroy_objects_.empty()) {
        // The queue is taken over whole, so requests made by callbacks land in an empty one and
        // are handled in the next pass. The clear() gives the moved-from vector a defined state.
        auto comps = std::move(destroy_components_);
        destroy_components_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) remove_component_now(*c);
        auto objs = std::move(destroy_objects_);
        destroy_objects_.clear();
        for (auto& r : objs)
            if (SceneObject* o = r.get()) remove_now(*o);
    }
    // Freed once, after the last pass, so pointers used during the removals stay valid.
    if (needs_compact_) compact();
}

void World::remove_scene_objects_now() {
    // Roots are gathered first because removal callbacks may create objects and so grow objects_.
    // Children go with their root.
    std::vector<Ref<SceneObject>> roots;
    for (auto& o : objects_)
        if (o && o->registered() && !o->parent_ && !o->kept_) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (SceneObject* o = r.get()) remove_now(*o);
    // Handles removals that the callbacks queued and frees the memory.
    flush_removals();
}

void World::forget_behaviour(Behaviour* b) {
    // Removal is rare next to updates: mark, and sweep the lists in compact().
    b->enable_notified_ = false;
    // The run lists are corrected at once, unlike behaviours_, so a loop in progress does not call
    // a removed behaviour.
    set_live(*b, false);
    b->removed_ = true;
}

void World::compact() {
    needs_compact_ = false;
    // The order matters: the live lists and behaviours_ point at components owned by objects_, and
    // the test below reads b->removed_, so both are swept before the owners are freed.
    live_.sweep();
    auto gone = [](Behaviour* b) { return b->removed_; };
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), gone), behaviours_.end());
    // Objects own their components; an object whose handle is gone is freed here.
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<SceneObject>& o) { return !o || !o->registered(); }),
                   objects_.end());
    // Surviving objects may still hold single components that were removed.
    for (auto& o : objects_) {
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& c) { return !c->registered(); }),
                 cs.end());
    }
}

bool component_is(const Component& c, int type_id, TypeMatch match) {
    World* w = c.world();
    // A component without a world, or one that has left the live lists, is tested by running the
    // matcher directly.
    return w && c.registered() ? w->live_.is(c, type_id, match) : match(c);
}

LiveLists::List& World::live_list(int id, LiveLists::Match match) const {
    // The first request for a type walks the world to fill its list; later ones find it ready, as
    // register_component reports new components to live_.
    if (LiveLists::List* l = live_.find(id)) return *l;
    LiveLists::List& l = live_.make(id, match);
    for (auto& o : objects_)
        if (o && o->registered())
            for (auto& c : o->components_)
                if (c->registered()) live_.fill(l, id, *c);
    return l;
}

// ---- the frame ---------------------------------------------------------------

void World::run_physics() {
    // At zero game time nothing steps, and the remainder in the accumulator is kept.
    if (clock_.delta_time() <= 0.0f) return;
    physics_accumulator_ += clock_.delta_precise();
    const double stepd = physics_step;
    // A frame may need several steps; cap them so a stall never snowballs. The slack
    // (1 µs, far below a step) keeps a frame of exactly one step from rounding to none.
    int steps = 0;
    // With a step of 1/60 s and frames of 0.025 s, the first frame runs one step and leaves about
    // 0.0083, and the next runs two. A frame of 0.5 s is worth 30 steps but runs 8.
    while (physics_accumulator_ + 1e-6 >= stepd && steps < 8) {
        physics_accumulator_ -= stepd;
        ++steps;
        if (physics_) physics_->step(*this, static_cast<float>(physics_step));
    }
    // At the cap the unpaid time is dropped, so game physics falls behind instead of catching up
    // over later frames.
    if (steps == 8) physics_accumulator_ = 0;
}

void World::run_starts() {
    if (pending_start_.empty()) return;
    // A behaviour enabled by a start() below joins the emptied queue and starts in the next frame.
    std::vector<Ref<Behaviour>> pending = std::move(pending_start_);
    pending_start_.clear();
    std::vector<Behaviour*> live;
    for (auto& r : pending)
        if (Behaviour* b = r.get()) live.push_back(b);
    // The queue is in order of enabling. Sorting restores registration order and puts duplicates
    // side by side, which std::unique needs.
    std::sort(live.begin(), live.end(), [](Behaviour* a, Behaviour* b) { return a->order_ < b->order_; });
    live.erase(std::unique(live.begin(), live.end()), live.end());
    // Back to Refs, since one start() may remove a behaviour later in the list.
    std::vector<Ref<Behaviour>> ordered(live.begin(), live.end());
    for (auto& r : ordered) {
        Behaviour* b = r.get();
        // One disabled since it was queued is skipped with started_ still false, so enabling it
        // later queues it again.
        if (!b || b->started_ || !b->enable_notified_) continue;
        // Set before start(): if start() disables and re-enables its own behaviour,
        // enable_behaviour puts it straight on the run lists and does not queue a second start.
        b->started_ = true;
        set_live(*b, true);  // enable_notified_ holds here; a start() that disables clears it
        b->start();
    }
}

std::vector<Behaviour*>::iterator World::place_in(RunList& l, const Behaviour& b) {
    // A binary search, valid only while items is sorted by order_. With orders 3, 5, 9, looking
    // for 7 gives index 2, the place to insert; looking for 5 gives index 1, its own place.
    return std::lower_bound(l.items.begin(), l.items.end(), b.order_,
                            [](const Behaviour* x, uint32_t order) { return x->order_ < order; });
}

void World::list_in(RunList& l, Behaviour& b) {
    auto at = place_in(l, b);
    assert((at == l.items.end() || *at != &b) && "a behaviour listed twice for a hook");
    // Before the loop's place: its turn this frame has gone by.
    if (l.walking && static_cast<size_t>(at - l.items.begin()) < l.next) ++l.next;
    l.items.insert(at, &b);
}

void World::list_out(RunList& l, Behaviour& b) {
    auto at = place_in(l, b);
    assert(at != l.items.end() && *at == &b && "a live behaviour missing from its hook's list");
    // If 5 in the list 2, 5, 8 takes itself out while running, next drops from 2 to 1, where 8 now
    // stands; without this 8 would be skipped.
    if (l.walking && static_cast<size_t>(at - l.items.begin()) < l.next) --l.next;
    l.items.erase(at);
}

void World::set_live(Behaviour& b, bool live) {
    // Repeated calls change nothing, which keeps a behaviour from being listed twice or erased
    // when absent.
    if (b.live_ == live) return;
    b.live_ = live;
    auto keep = live ? &World::list_in : &World::list_out;
    if (b.has_update_) keep(updaters_, b);
    if (b.has_late_update_) keep(late_updaters_, b);
}

void World::run_hook(RunList& list, void (Behaviour::*hook)()) {
    // Everything listed is live; a hook that switches one off takes it out at once, one
    // switched on later in the order joins ahead of the loop's place. Newcomers are not
    // started yet, so they wait for the next frame.
    list.walking = true;
    // next moves on before the hook runs, so list_in and list_out adjust a place that already
    // counts the current behaviour as done. The size is read anew each round.
    for (list.next = 0; list.next < list.items.size();) {
        Behaviour* b = list.items[list.next++];
        (b->*hook)();
    }
    list.walking = false;
}

void World::step(std::optional<double> frame_seconds) {
    clock_.advance(frame_seconds ? *frame_seconds : clock_.fixed_frame_time);
    run_physics();

    in_update_phase_ = true;
    run_starts();
    run_hook(updaters_, &Behaviour::update);
    in_update_phase_ = false;

    scheduler_.run_due_calls();
    scheduler_.resume_due_sequences();

    run_hook(late_updaters_, &Behaviour::late_update);
    // No hook list is being walked any more, so behaviours can be freed here, and the scene switch
    // follows with removals settled.
    flush_removals();
    scenes_->apply_pending();
    store_->commit();
    input_.end_frame();
}

// ---- events --------------------------------------------------------------------

namespace {
// The behaviours an event goes to, held by Ref so a handler may remove any of them.
// Objects carry a handful: they stay on the stack, and only a crowd goes to the heap.
class Receivers {
public:
    void add_from(const SceneObject& o) {
        for (auto& c : o.components())
            if (c->registered())
                if (Behaviour* b = component_cast<Behaviour>(c.get())) push(b);
    }
    template <class F>
    void each(F&& f) const {
        // The first eight come from the stack array, the rest from the vector: i = 9 reads
        // far_[1].
        for (size_t i = 0; i < count_; ++i) visit(i < kInline ? near_[i] : far_[i - kInline], f);
    }

private:
    static constexpr size_t kInline = 8;
    void push(Behaviour* b) {
        if (count_ < kInline) near_[count_] = Ref<Behaviour>(b);
        else far_.emplace_back(b);
        ++count_;
    }
    template <class F>
    static void visit(const Ref<Behaviour>& r, F& f) {
        // Checked at delivery, not at collection, because an earlier handler may have removed or
        // disabled this one or deactivated its object.
        if (Behaviour* b = r.get())
            if (b->enabled() && b->scene_object().active_in_hierarchy()) f(*b);
    }
    std::array<Ref<Behaviour>, kInline> near_{};
    std::vector<Ref<Behaviour>> far_;
    size_t count_ = 0;
};

template <class F>
void for_receivers(Collider& side, F&& f) {
    SceneObject& o = side.scene_object();
    Receivers rs;
    rs.add_from(o);
    // The body often sits on a parent object. The comparison prevents double delivery when it is
    // on the collider's own object.
    if (RigidBody* body = side.attached_rigidbody(); body && &body->scene_object() != &o) rs.add_from(body->scene_object());
    rs.each(f);
}
}  // namespace

void World::dispatch_trigger(TriggerEvent e, Collider& a, Collider& b) {
    // Handlers may remove either collider, so both are looked up again before each use.
    Ref<Collider> ra(a), rb(b);
    auto send = [e](Behaviour& to, Collider& other) {
        switch (e) {
            case TriggerEvent::Enter: to.on_trigger_enter(other); break;
            case TriggerEvent::Stay: to.on_trigger_stay(other); break;
            case TriggerEvent::Exit: to.on_trigger_exit(other); break;
        }
    };
    for_receivers(a, [&](Behaviour& to) {
        if (Collider* other = rb.get()) send(to, *other);
    });
    // If either collider went during the first side's handlers, the second side receives nothing.
    if (!ra || !rb) return;
    for_receivers(b, [&](Behaviour& to) {
        if (Collider* other = ra.get()) send(to, *other);
    });
}

void World::dispatch_collision(Collider& a, Collider& b, const Collision& a_sees, const Collision& b_sees) {
    Ref<Collider> ra(a), rb(b);
    // Handlers get the caller's Collision objects by reference, so these must outlive the call.
    for_receivers(a, [&](Behaviour& to) { to.on_collision_enter(a_sees); });
    if (!ra || !rb) return;
    for_receivers(b, [&](Behaviour& to) { to.on_collision_enter(b_sees); });
}

// ---- calls by name ----------------------------------------------------------

bool World::call_method(Behaviour& b, std::string_view method, const MethodArgHolder* arg) {
    const TypeInfo* info = b.type_info();
    MethodArg a = arg ? arg->value : MethodArg{};
    // Relies on ArgKind listing its values in the order of MethodArg's alternatives: a float has
    // index 2, which is ArgKind::Float. Both must be changed together.
    ArgKind kind = static_cast<ArgKind>(a.index());
    const MethodInfo* m = info ? info->method(method, kind) : nullptr;
    // With no method for this argument kind, the first of that name is used and receives the
    // argument as it is.
    if (!m && info) m = info->method(method);
    if (m) {
        m->call(b, a);
        return true;
    }
    // Methods win over a sequence of the same name; a sequence is started without the argument.
    if (info && info->sequence(method)) {
        b.start_sequence(method);
        return true;
    }
    log_.warning(std::string(b.type_name()) + ": no method named \"" + std::string(method) + "\"");
    return false;
}

void World::send_message(SceneObject& target, std::string_view method) {
    // Receivers are held as Refs because one method may remove another receiver.
    std::vector<Ref<Behaviour>> rs;
    for (Behaviour* b : target.get_components<Behaviour>()) rs.emplace_back(b);
    for (auto& r : rs) {
        Behaviour* b = r.get();
        if (!b) continue;
        const TypeInfo* info = b->type_info();
        if (!info) continue;
        // Only a method described without an argument matches here; there is no fallback to other
        // kinds as in call_method.
        if (const MethodInfo* m = info->method(method, ArgKind::None)) m->call(*b, MethodArg{});
        else if (info->sequence(method)) b->start_sequence(method);
    }
}

}  // namespace engine
