/*
 * Dresses a level when it starts by writing texture names into materials and a sky into the
 * scene's render settings. start first draws a random pickup texture, then derives theme 0 or 1
 * from the level number and sends each material with its texture list through apply. A missing
 * material or texture is reported and skipped, so the remaining ones are still set.
 */
#include "game/level/Change_Material.h"

#include "engine/core/world.h"
#include "game/level/LevelSupport.h"
#include "game/menu/Main_Menu_Controller.h"

namespace game {

void Change_Material::describe(engine::Schema<Change_Material>& s) {
    s.field("RoadMat_", &Change_Material::RoadMat_)
        .field("Roadtexlist", &Change_Material::Roadtexlist)
        .field("GroundMat_", &Change_Material::GroundMat_)
        .field("Groundtexlist", &Change_Material::Groundtexlist)
        .field("MountainMat_", &Change_Material::MountainMat_)
        .field("Mountaintexlist", &Change_Material::Mountaintexlist)
        .field("Trees1Mat_", &Change_Material::Trees1Mat_)
        .field("Trees2Mat_", &Change_Material::Trees2Mat_)
        .field("Trees3Mat_", &Change_Material::Trees3Mat_)
        .field("Trees4Mat_", &Change_Material::Trees4Mat_)
        .field("Trees5Mat_", &Change_Material::Trees5Mat_)
        .field("Trees6Mat_", &Change_Material::Trees6Mat_)
        .field("Trees1texlist", &Change_Material::Trees1texlist)
        .field("Trees2texlist", &Change_Material::Trees2texlist)
        .field("Trees3texlist", &Change_Material::Trees3texlist)
        .field("Trees4texlist", &Change_Material::Trees4texlist)
        .field("Trees5texlist", &Change_Material::Trees5texlist)
        .field("Trees6texlist", &Change_Material::Trees6texlist)
        .field("boxMat", &Change_Material::boxMat)
        .field("BoxTextures", &Change_Material::BoxTextures)
        .field("planeMat", &Change_Material::planeMat)
        .field("planeTexture", &Change_Material::planeTexture)
        .field("sky", &Change_Material::sky)
        .field("pickupMaterial", &Change_Material::pickupMaterial)
        .field("pickupTextures", &Change_Material::pickupTextures)
        .field("snow", &Change_Material::snow);
}

// Gives the material the name of the texture at index theme, not the texture itself. The two field
// names serve only the reports, so they must match the members passed beside them. On a missing
// entry the material keeps the texture it had.
void Change_Material::apply(const engine::MaterialRef& m, const char* mat_field, const Textures& list,
                            const char* list_field, int theme) {
    if (!m) {
        report_missing(*this, mat_field);
        return;
    }
    // The cast turns a negative index into a huge one, so this one comparison rejects both ends.
    // It must come before the element is read.
    if (static_cast<size_t>(theme) >= list.size() || !list[static_cast<size_t>(theme)]) {
        report_missing(*this, std::string(list_field) + "[" + std::to_string(theme) + "]");
        return;
    }
    m->main_texture = list[static_cast<size_t>(theme)]->name;
}

void Change_Material::start() {
    engine::World& w = *world();
    // Drawn ahead of the level check below, so a level outside 0 to 14 still gets a pickup
    // texture. apply tests the drawn index against the list as it does a theme.
    ind = w.random().range(0, static_cast<int>(pickupTextures.size()));
    if (pickupTextures.empty()) report_missing(*this, "pickupTextures");
    else apply(pickupMaterial, "pickupMaterial", pickupTextures, "pickupTextures", ind);

    const int N = Main_Menu_Controller::levelNo(w);
    if (N < 0 || N > 14) return;
    // Level 4 gives theme 0 and level 7 gives theme 1; each list read with it needs an entry at
    // both indexes.
    const int theme = N % 2;
    apply(RoadMat_, "RoadMat_", Roadtexlist, "Roadtexlist", theme);
    apply(GroundMat_, "GroundMat_", Groundtexlist, "Groundtexlist", theme);
    apply(MountainMat_, "MountainMat_", Mountaintexlist, "Mountaintexlist", theme);
    apply(Trees1Mat_, "Trees1Mat_", Trees1texlist, "Trees1texlist", theme);
    apply(Trees2Mat_, "Trees2Mat_", Trees2texlist, "Trees2texlist", theme);
    apply(Trees3Mat_, "Trees3Mat_", Trees3texlist, "Trees3texlist", theme);
    apply(Trees4Mat_, "Trees4Mat_", Trees4texlist, "Trees4texlist", theme);
    apply(Trees5Mat_, "Trees5Mat_", Trees5texlist, "Trees5texlist", theme);
    apply(Trees6Mat_, "Trees6Mat_", Trees6texlist, "Trees6texlist", theme);
    apply(planeMat, "planeMat", planeTexture, "planeTexture", theme);
    apply(boxMat, "boxMat", BoxTextures, "BoxTextures", theme);

    if (static_cast<size_t>(theme) < sky.size() && sky[static_cast<size_t>(theme)]) {
        if (auto* rs = w.find_first<engine::RenderSettings>(true)) rs->skybox = sky[static_cast<size_t>(theme)];
        else report_error(*this, "no RenderSettings in the scene for the sky");
    } else {
        report_missing(*this, "sky[" + std::to_string(theme) + "]");
    }
    // Theme 0 does not touch the snow object, which then stays as the scene has it.
    if (theme == 1) set_active(*this, snow, true, "snow");
}

}  // namespace game
