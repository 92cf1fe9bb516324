/*
 * Paints a square RGBA picture from a pattern name, a tint and a size. For each pixel the chosen
 * branch sets a brightness and an opacity from the position, and one shared ending multiplies them
 * into the tint and writes the bytes. Irregular patterns draw on hash, either directly for grain
 * or through smooth_noise for soft patches. An unknown name leaves both factors at 1, which gives
 * the plain tint.
 */
#include "app/textures.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Deterministic hash noise: the same texture every run.
float hash(int x, int y) {
    // The arithmetic is unsigned, so overflow wraps in a defined way. The low 16 bits of the mix
    // become a value from 0 to 1, both included.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float smooth_noise(float x, float y, int period) {
    // floor rather than a plain cast, so negative positions round down and the fractions stay in
    // 0..1.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Lattice points wrap at the period, so the far edge reuses the near edge's values and the
    // noise tiles without a seam. Adding the period corrects C++'s negative remainders: -1 with
    // period 16 becomes 15. The period must be above zero.
    auto h = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period); };
    // This curve is flat at both ends, so cell borders do not show as creases; 0.25 becomes about
    // 0.16.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * fx;
    float b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

}  // namespace

Pixels make_pattern(const std::string& pattern, engine::Color tint, int size, bool* known) {
    Pixels p;
    // A size of zero or less still gives one pixel.
    p.width = p.height = std::max(1, size);
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    bool ok = true;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1: at size 128 they
            // run from about 0.004 to 0.996.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(p.width);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(p.height);
            float l = 1;  // brightness multiplier
            float alpha = 1;
            if (pattern == "checker") {
                // Odd column plus row is dark. At u = 0.3, v = 0.1 the sum is 2 + 0, so the square
                // is light.
                l = ((static_cast<int>(u * 8) + static_cast<int>(v * 8)) & 1) ? 0.7f : 1.0f;
            } else if (pattern == "stripes") {
                float board = v * 5;
                float f = board - std::floor(board);
                // The noise row depends only on the board's number, so the grain changes along a
                // board but not across it, and each board has its own.
                l = (f < 0.06f || f > 0.94f) ? 0.45f : 0.85f + 0.15f * smooth_noise(u * 24, std::floor(board) * 3, 24);
            } else if (pattern == "grass") {
                // The weights add up to 1, so n stays in 0..1 and the brightness in 0.75..1.25.
                // Scale and period match in both smooth layers, which lets them join at the
                // picture's edges.
                float n = 0.5f * smooth_noise(u * 16, v * 16, 16) + 0.3f * smooth_noise(u * 48, v * 48, 48) + 0.2f * hash(x, y);
                l = 0.75f + 0.5f * n;
            } else if (pattern == "noise") {
                l = 0.8f + 0.2f * hash(x, y);
            } else if (pattern == "bricks") {
                float row = v * 8;
                int r = static_cast<int>(row);
                // Odd rows shift by half a brick: at u = 0.1 an even row has bu = 0.4 and an odd
                // one 0.9.
                float bu = u * 4 + (r & 1 ? 0.5f : 0.0f);
                float fu = bu - std::floor(bu), fv = row - static_cast<float>(r);
                // Mortar is brighter than the tint. Hashing the brick's column and row gives its
                // whole face one shade.
                l = (fu < 0.05f || fv < 0.1f) ? 1.3f : 0.85f + 0.1f * hash(static_cast<int>(std::floor(bu)), r);
            } else if (pattern == "dots") {
                float du = u * 8 - std::floor(u * 8) - 0.5f, dv = v * 8 - std::floor(v * 8) - 0.5f;
                // 0.09 is 0.3 squared, so a dot's radius is 0.3 of its cell and no root is needed.
                l = du * du + dv * dv < 0.09f ? 0.55f : 1.0f;
            } else if (pattern == "burst") {
                // A bright core with eight rays, fading out to clear at the rim.
                float du = u - 0.5f, dv = v - 0.5f;
                float r = 2 * std::sqrt(du * du + dv * dv);
                // The absolute cosine of four times the angle peaks eight times round the circle,
                // and the eighth power narrows those peaks into rays.
                float rays = std::pow(std::abs(std::cos(4 * std::atan2(dv, du))), 8.0f);
                float core = std::exp(-r * r * 18);
                alpha = std::clamp(core + rays * std::max(0.0f, 1 - r) * 0.8f, 0.0f, 1.0f);
                l = 0.8f + 0.2f * core;
            } else if (pattern == "steering_wheel") {
                // A rim, three spokes and a hub, each with a dark edge so the wheel reads
                // on grass, road and snow; clear outside the rim.
                // Rows run down the picture: the third spoke at the bottom.
                float du = u - 0.5f, dv = 0.5f - v;
                float r = 2 * std::sqrt(du * du + dv * dv);
                float a = std::atan2(dv, du);
                float spoke = 1;  // distance to the nearest spoke, as a share of its width
                for (float at : {0.0f, 3.14159265f, -1.5707963f}) {
                    // off is the distance from the spoke's centre line. That line runs both ways
                    // through the hub, so along keeps only the spoke's own side. At r = 0.5 and
                    // 0.09 radians off, off is about 0.045 and spoke 0.5: inside the arm, short of
                    // its dark edge.
                    float off = std::abs(std::sin(a - at)) * r, along = std::cos(a - at);
                    if (along > 0) spoke = std::min(spoke, off / 0.09f);
                }
                const bool rim = r > 0.74f && r < 1.0f, hub = r < 0.26f, arm = spoke < 1 && r < 0.8f;
                const bool edge = (rim && (r < 0.79f || r > 0.95f)) || (hub && r > 0.21f) || (arm && !hub && spoke > 0.62f);
                alpha = rim || hub || arm ? 1.0f : 0.0f;
                l = edge ? 0.25f : hub ? 0.75f : 1.0f;
            } else if (pattern == "padlock") {
                // A shackle over a body with a keyhole, dark-edged, clear around it.
                const float up = 1 - v;  // rows run down the picture
                // The ring is centred on the body's top edge, so only its upper half shows, as the
                // shackle.
                float du = u - 0.5f, dv = up - 0.62f;
                float r = std::sqrt(du * du + dv * dv);
                const bool body = std::abs(u - 0.5f) < 0.34f && up > 0.1f && up < 0.62f;
                // The dark edge is 0.06 wide on all four sides.
                const bool body_edge = body && (std::abs(u - 0.5f) > 0.28f || up < 0.16f || up > 0.56f);
                const bool shackle = up >= 0.62f && r > 0.16f && r < 0.3f;
                const bool keyhole = std::abs(u - 0.5f) < 0.05f && up > 0.24f && up < 0.42f;
                alpha = body || shackle ? 1.0f : 0.0f;
                l = body_edge || keyhole ? 0.3f : shackle ? 0.8f : 1.0f;
            } else if (pattern == "road") {
                // Asphalt across u (edge to edge), along v: edge lines and a dashed middle.
                bool edge = u < 0.035f || u > 0.965f;
                // The dash fills half of v, so tiles laid end to end give dashes and gaps of equal
                // length.
                bool dash = std::abs(u - 0.5f) < 0.013f && v < 0.5f;
                // 1.9 pushes a tint of 0.6 past 1, where it is clamped to full; a tint of 0.4 only
                // reaches 0.76.
                l = edge || dash ? 1.9f : 0.82f + 0.18f * hash(x, y);
            } else if (pattern == "gradient") {
                l = 0.4f + 0.6f * (1 - v);
            } else if (!pattern.empty() && pattern != "white") {
                ok = false;
            }
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
            // Brightness can exceed 1, so the clamp comes before the cast. Adding 0.5 rounds to
            // the nearest byte: 0.5 becomes 128.
            auto c8 = [&](float c) { return static_cast<uint8_t>(std::clamp(c * l, 0.0f, 1.0f) * 255.0f + 0.5f); };
            px[0] = c8(tint.r);
            px[1] = c8(tint.g);
            px[2] = c8(tint.b);
            // Opacity leaves brightness out, so dark edges stay as solid as light areas.
            px[3] = static_cast<uint8_t>(std::clamp(tint.a * alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    if (known) *known = ok;
    return p;
}

}  // namespace app
