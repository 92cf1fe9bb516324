#pragma once
// The environment theme of the level: the selected level's parity picks the textures of
// the shared road, ground, mountain, tree, plane and box materials and the sky (odd
// levels: the snow theme). Also gives the pickup object a random look.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"

namespace game {

class Change_Material : public engine::Behaviour {
public:
    using Textures = std::vector<std::shared_ptr<engine::Texture>>;

    engine::MaterialRef RoadMat_;
    Textures Roadtexlist;
    engine::MaterialRef GroundMat_;
    Textures Groundtexlist;
    engine::MaterialRef MountainMat_;
    Textures Mountaintexlist;
    engine::MaterialRef Trees1Mat_, Trees2Mat_, Trees3Mat_, Trees4Mat_, Trees5Mat_, Trees6Mat_;
    Textures Trees1texlist, Trees2texlist, Trees3texlist, Trees4texlist, Trees5texlist, Trees6texlist;
    engine::MaterialRef boxMat;
    Textures BoxTextures;
    engine::MaterialRef planeMat;
    Textures planeTexture;
    /// Sky material by theme.
    std::vector<engine::MaterialRef> sky;
    engine::MaterialRef pickupMaterial;
    Textures pickupTextures;
    /// Falling snow, shown in the snow theme.
    engine::Ref<engine::SceneObject> snow;

    static void describe(engine::Schema<Change_Material>& s);
    void start() override;

    /// The pickup texture chosen for this level.
    int pickup_index() const { return ind; }

private:
    void apply(const engine::MaterialRef& m, const char* mat_field, const Textures& list, const char* list_field,
               int theme);
    int ind = 0;
};

}  // namespace game
