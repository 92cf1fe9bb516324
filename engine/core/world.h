#pragma once
// One running application: objects of the loaded scene and those kept across scenes,
// the clock, scheduler, physics, store, input, log and platform services. Nothing of it
// is a hidden global; a test makes its own World.
//
// A frame (step()):
//   1. the front end has written input state
//   2. the clock advances (frame time x time scale)
//   3. physics steps at a fixed step of game time (none at time scale 0), dispatching
//      trigger and contact events after each step
//   4. pending start() calls, then update()
//   5. due delayed calls, then due sequences
//   6. late_update(); end-of-frame removals; a requested scene switch
//   7. the store commits the frame's writes; input edges roll over

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/live_lists.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/random.h"
#include "engine/store/store.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"

namespace engine {

class PhysicsWorld;
class SceneManager;
class Assets;
class Collider;
struct Collision;

enum class TriggerEvent { Enter, Stay, Exit };

struct WorldConfig {
    /// Physics backend; false gives a world without physics (events can still be
    /// injected by tests).
    bool physics = true;
    double fixed_frame_time = 1.0 / 60.0;
    double physics_step = 1.0 / 60.0;
    uint64_t seed = 0x5eed;
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects ----
    /// Creates an active object; it wakes at once (unless a batch is open).
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    /// Removes the object (with its children) or component at the end of the frame.
    void destroy(SceneObject& o);
    void destroy(Component& c);
    /// Deep copy with components and field values; references into the copied
    /// hierarchy point at the copies. The copy wakes at once if active.
    SceneObject* instantiate(SceneObject& tmpl, std::optional<Vec3> position = {}, std::optional<Quat> rotation = {},
                             SceneObject* parent = nullptr);
    /// Survives scene loads.
    void keep_across_scenes(SceneObject& o);

    /// First active component of type T in the world (objects in creation order).
    template <class T> T* find_first(bool include_inactive = false) const;
    template <class T> std::vector<T*> find_all(bool include_inactive = false) const;
    /// The components of type T without a copy or a walk of the world, in the order of
    /// find_all; for per-frame readers. Safe while components come and go: those added
    /// during the loop are not visited, those removed are skipped.
    template <class T> LiveRange<T> live(bool include_inactive = false) const;
    /// First object with that name (active ones unless asked).
    SceneObject* find_object(const std::string& name, bool include_inactive = false) const;
    SceneObject* find_with_tag(const std::string& tag) const;
    /// Live objects in creation order.
    std::vector<SceneObject*> objects() const;
    size_t object_count() const;

    /// While a batch is open, new objects do not wake; closing it wakes them all, in
    /// creation order (awake, then on_enable, per behaviour). Scene loads and
    /// instantiate use it. Batches nest.
    void begin_batch();
    void end_batch();

    // ---- the frame ----
    /// One frame of `frame_seconds` (the fixed frame time when omitted).
    void step(std::optional<double> frame_seconds = {});

    // ---- events from physics (or tests) ----
    void dispatch_trigger(TriggerEvent e, Collider& a, Collider& b);
    /// `a_sees` is what a's side receives, `b_sees` what b's side receives.
    void dispatch_collision(Collider& a, Collider& b, const Collision& a_sees, const Collision& b_sees);

    // ---- calls by name ----
    /// Calls a method by name on a behaviour; false (and a warning) when it has none.
    bool call_method(Behaviour& b, std::string_view method, const struct MethodArgHolder* arg = nullptr);
    /// Calls `method` on every behaviour of `target` that describes one; silent otherwise.
    void send_message(SceneObject& target, std::string_view method);

    // ---- services ----
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Platform& platform() { return platform_; }
    Store& store() { return *store_; }
    void set_store(std::unique_ptr<Store> s) { store_ = std::move(s); }
    PhysicsWorld* physics() { return physics_.get(); }
    void set_physics(std::unique_ptr<PhysicsWorld> p);
    SceneManager& scenes() { return *scenes_; }
    Assets& assets() { return *assets_; }
    HandleTable& handles() { return handles_; }
    /// Fixed physics step, seconds of game time.
    double physics_step = 1.0 / 60.0;

    /// Application-lifetime values of type T (a game's statics), created on first use
    /// with T's initial values. A new World starts them afresh.
    template <class T> T& statics();

    /// Build index of the running scene (-1 before any scene).
    int active_scene_index() const { return scene_index_; }

    // Used by the scene manager at a switch.
    void set_active_scene_index(int i) { scene_index_ = i; }
    void remove_scene_objects_now();
    /// Runs end-of-frame removals now (the scene manager and tests).
    void flush_removals();

    bool in_update_phase() const { return in_update_phase_; }

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Component;
    friend bool component_is(const Component& c, int type_id, TypeMatch match);

    void register_component(SceneObject& o, Component& c);
    void on_object_activated(SceneObject& o);    // became active in hierarchy
    void on_object_deactivated(SceneObject& o);  // stopped being active in hierarchy
    void wake(SceneObject& o);
    void enable_behaviour(Behaviour& b);
    void disable_behaviour(Behaviour& b, bool stop_sequences);
    void remove_now(SceneObject& o);
    void remove_component_now(Component& c);
    void notify_destroy(Behaviour& b);
    void unregister_component(Component& c);
    void run_physics();
    void run_starts();
    void compact();
    void forget_behaviour(Behaviour* b);
    /// The one place a behaviour's `live_` changes: keeps the hooks' run lists.
    void set_live(Behaviour& b, bool live);
    struct RunList;
    void run_hook(RunList& list, void (Behaviour::*hook)());
    LiveLists::List& live_list(int id, LiveLists::Match match) const;

    HandleTable handles_;
    Clock clock_;
    Scheduler scheduler_;
    Log log_;
    Random random_;
    Input input_;
    Platform platform_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Assets> assets_;
    std::vector<std::shared_ptr<void>> statics_;  // by type id

    std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order; null = removed
    std::vector<Behaviour*> behaviours_;                 // creation order; null = removed
    // What each hook runs: the live behaviours that have it, in creation order, packed so
    // the loop reads one array instead of looking into every behaviour. `next` is the
    // walking loop's place: one that goes live during the loop runs this frame if it
    // comes later in the order, as it would have in a walk over every behaviour.
    struct RunList {
        std::vector<Behaviour*> items;
        size_t next = 0;
        bool walking = false;
    };
    static std::vector<Behaviour*>::iterator place_in(RunList& list, const Behaviour& b);
    static void list_in(RunList& list, Behaviour& b);
    static void list_out(RunList& list, Behaviour& b);
    RunList updaters_, late_updaters_;
    std::vector<Ref<Behaviour>> pending_start_;
    uint32_t next_behaviour_order_ = 0;
    uint32_t next_object_order_ = 0, next_component_order_ = 0;
    mutable LiveLists live_;
    std::vector<Ref<SceneObject>> destroy_objects_;
    std::vector<Ref<Component>> destroy_components_;
    std::vector<SceneObject*> batch_;
    int batch_depth_ = 0;
    int scene_index_ = -1;
    double physics_accumulator_ = 0;
    bool in_update_phase_ = false;
    bool needs_compact_ = false;
};

struct MethodArgHolder {
    MethodArg value;
};

template <class T>
LiveRange<T> World::live(bool include_inactive) const {
    static_assert(std::is_base_of_v<Component, T>, "live lists hold components");
    return LiveRange<T>(&live_list(type_id<T>(), &matches_type<T>), include_inactive);
}

template <class T>
T* World::find_first(bool include_inactive) const {
    for (T* t : live<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::find_all(bool include_inactive) const {
    std::vector<T*> out;
    for (T* t : live<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T>
T& World::statics() {
    // By type id: game code reads its statics every frame.
    const auto id = static_cast<size_t>(type_id<T>());
    if (id >= statics_.size()) statics_.resize(id + 1);
    auto& slot = statics_[id];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace engine
