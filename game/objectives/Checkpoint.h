#pragma once
// One checkpoint of a route: a trigger volume that announces that something entered
// it. Any collider counts. The route's CheckpointController is its only listener.
//
// It also carries level-ending operations (`delay`, `playanim_delay`, `gamecomplete`
// and the sequence `game_complete`) that no behaviour calls; scene events may, by name.
// Each needs the live level controller; a missing controller, vehicle, body or camera
// child is logged as an error naming this checkpoint and the field, and that step is
// skipped.

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

class Checkpoint : public engine::Behaviour {
public:
    /// Callbacks without arguments, each added under a key that removes it again.
    class Callbacks {
    public:
        void add(const void* key, std::function<void()> fn) { list_.emplace_back(key, std::move(fn)); }
        /// Removes the last callback added under `key`; false when there is none.
        bool remove(const void* key);
        size_t size() const { return list_.size(); }
        bool empty() const { return list_.empty(); }
        /// Runs the callbacks present when called, in the order they were added.
        void run() const;

    private:
        std::vector<std::pair<const void*, std::function<void()>>> list_;
    };

    /// Run when the checkpoint is passed.
    Callbacks CheckpointActivated;
    /// False keeps the checkpoint silent.
    bool istrue = true;

    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<Checkpoint>& s);

private:
    void delay();
    void playanim_delay();
    void gamecomplete();
    engine::Sequence game_complete();

    /// Shows the second vehicle and switches the chase camera on.
    bool show_second_vehicle_and_camera(const char* step);
    /// Activates the first great-grandchild of the chase camera's object.
    void show_camera_great_grandchild(const char* step);
    void error(const std::string& what) const;
};

}  // namespace game
