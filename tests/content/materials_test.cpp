// Shared materials read as what they are under the game's light.

#include <gtest/gtest.h>

#include <algorithm>

#include "content_support.h"
#include "engine/media/assets.h"
#include "engine/media/media.h"

namespace {

/// The material's colour as drawn, before light: its colour times its texture's tint.
engine::Color base_colour(engine::World& w, const engine::Material& m) {
    engine::Color c = m.color;
    if (!m.main_texture.empty()) {
        auto t = w.assets().get<engine::Texture>(m.main_texture);
        EXPECT_TRUE(t) << m.name << ": no texture " << m.main_texture;
        if (t) c = engine::Color{c.r * t->tint.r, c.g * t->tint.g, c.b * t->tint.b, c.a};
    }
    return c;
}

float luminance(engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Bare steel (the forklift's mast and tines, struts, axles) is a light grey: drawn near
// black it read as a hole in the machine. It stays lighter than cast iron and the tyres,
// and grey, not tinted.
TEST(Materials, SteelIsALightNeutralGreyAboveIronAndRubber) {
    auto scene = content_test::load_scene("gameplay.json");
    ASSERT_TRUE(scene && scene->usable);
    engine::World& w = *scene->world;
    auto steel = w.assets().get<engine::Material>("Steel");
    auto iron = w.assets().get<engine::Material>("Cast Iron");
    auto rubber = w.assets().get<engine::Material>("Rubber");
    ASSERT_TRUE(steel && iron && rubber);
    const engine::Color s = base_colour(w, *steel);
    EXPECT_GE(luminance(s), 0.45f) << "steel drawn dark";
    EXPECT_LE(luminance(s), 0.85f) << "steel drawn white";
    EXPECT_LE(std::max({s.r, s.g, s.b}) - std::min({s.r, s.g, s.b}), 0.1f) << "steel tinted";
    EXPECT_GT(luminance(s), luminance(base_colour(w, *iron)) + 0.15f);
    EXPECT_GT(luminance(s), luminance(base_colour(w, *rubber)) + 0.3f);
    EXPECT_GT(steel->metallic, 0.3f);
    EXPECT_GE(steel->smoothness, 0.4f) << "no highlight to read as metal in the sun";
}

}  // namespace
