#pragma once
// Textures the renderer makes from a Texture asset: its own pixels when it has them,
// otherwise its procedural pattern, tinted by the asset's tint:
//   "checker"  8 x 8 light and dark squares
//   "stripes"  planks: horizontal boards with dark seams (crates, fences)
//   "grass"    mottled noise around the tint
//   "noise"    fine grey noise
//   "bricks"   staggered bricks with mortar
//   "dots"     a grid of round dots
//   "road"     asphalt with white edge lines and a dashed middle line (u across, v along)
//   "gradient" dark at the bottom, light at the top
//   "burst"    a glowing star with rays on a clear ground (fireworks)
//   "white"    plain (also "" and anything unknown, which the renderer logs once)

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace app {

struct Pixels {
    int width = 0, height = 0;
    /// RGBA, rows from the top.
    std::vector<uint8_t> rgba;
};

/// `known` (when given) reports whether the pattern name was recognised.
Pixels make_pattern(const std::string& pattern, engine::Color tint, int size = 128, bool* known = nullptr);

}  // namespace app
