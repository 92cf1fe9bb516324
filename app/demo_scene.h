#pragma once
// A small scene built in code, to see the renderer, the UI and the input at work before
// the game's scenes exist: a ground, boxes and other shapes (some falling), a light, a
// camera, particles and a canvas with a title, a fuel bar, a slider and a button that
// drops another box.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace engine {
class World;
}

namespace app {

inline constexpr const char* kDemoSceneName = "demo";

struct DemoOptions {
    /// Extra static boxes on a grid (the frame benchmark uses a few hundred).
    int extra_boxes = 0;
    /// Physics bodies on the boxes that fall.
    bool physics = true;
};

void build_demo_scene(engine::World& world, const DemoOptions& options = {});

/// Spins the showcase box, fills the fuel bar, counts clicks.
class DemoDirector : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> spinner;
    engine::Ref<engine::Image> fuel;
    engine::Ref<engine::Text> label;
    int drops = 0;

    /// Button binding: drops a box from the sky.
    void DropBox();
    void update() override;
    static void describe(engine::Schema<DemoDirector>& s);
};

}  // namespace app
