// Draws the desktop icon from the game's own art: the summer grass, a loading bay's
// yellow and an olive truck from above, in the colours the content gives them. Run by
// the build; writes one PNG per size so every size is drawn for its pixels rather than
// scaled from one image.
//
//   fieldhaul-make-icons CONTENT_ASSETS_JSON OUT_DIR SIZE...

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/textures.h"

namespace {

using engine::Color;

struct Art {
    Color grass_tint, bay, body, body_dark, canvas, rubber, glass;
};

bool parse_hex(const std::string& s, Color& c) {
    unsigned r = 0, g = 0, b = 0;
    if (s.size() != 7 || std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) != 3) return false;
    c = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
    return true;
}

// Finds one named entry's colour; the message names the file, entry and field.
bool read_art(const std::string& file, Art& art, std::string& error) {
    std::ifstream in(file);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file + ": not a JSON object";
        return false;
    }
    auto find = [&](const char* list, const std::string& name) -> const nlohmann::json* {
        if (!doc.contains(list) || !doc[list].is_array()) return nullptr;
        for (const auto& e : doc[list])
            if (e.is_object() && e.value("name", "") == name) return &e;
        return nullptr;
    };
    auto material = [&](const char* name, Color& c) {
        const nlohmann::json* m = find("materials", name);
        if (!m || !m->contains("color") || !(*m)["color"].is_array() || (*m)["color"].size() < 3 ||
            !(*m)["color"][0].is_number() || !(*m)["color"][1].is_number() || !(*m)["color"][2].is_number()) {
            error = file + ": material \"" + name + "\", field \"color\": missing or not [r, g, b, a]";
            return false;
        }
        const auto& v = (*m)["color"];
        c = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1};
        return true;
    };
    const nlohmann::json* grass = find("textures", "grass_summer");
    if (!grass || !parse_hex(grass->value("tint", ""), art.grass_tint)) {
        error = file + ": texture \"grass_summer\", field \"tint\": missing or not #rrggbb";
        return false;
    }
    return material("Zone Load", art.bay) && material("Olive", art.body) && material("Olive Dark", art.body_dark) &&
           material("Khaki", art.canvas) && material("Rubber", art.rubber) && material("Glass", art.glass);
}

// Coverage of a rounded rectangle at a point (all in icon units 0..1, y down).
bool inside_rounded(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The scene at one point; alpha 0 outside the tile.
Color shade(float x, float y, const Art& art, const app::Pixels& grass) {
    if (!inside_rounded(x, y, 0.04f, 0.04f, 0.96f, 0.96f, 0.18f)) return {0, 0, 0, 0};
    auto box = [&](float x0, float y0, float x1, float y1, float r = 0) { return inside_rounded(x, y, x0, y0, x1, y1, r); };
    // Truck, nose up: wheels first, the body covers their inner halves.
    for (float wy : {0.24f, 0.62f, 0.74f})
        for (float wx : {0.30f, 0.63f})
            if (box(wx, wy, wx + 0.07f, wy + 0.10f, 0.02f)) return art.rubber;
    // A dark rim keeps the olive truck apart from the green grass at small sizes.
    if (box(0.32f, 0.14f, 0.68f, 0.40f, 0.07f) || box(0.31f, 0.39f, 0.69f, 0.88f, 0.04f)) {
        if (!box(0.34f, 0.16f, 0.66f, 0.38f, 0.06f) && !box(0.33f, 0.41f, 0.67f, 0.86f, 0.03f)) return art.rubber;
    }
    if (box(0.34f, 0.16f, 0.66f, 0.38f, 0.06f)) {
        if (box(0.38f, 0.20f, 0.62f, 0.27f, 0.02f)) return art.glass;
        return art.body;
    }
    if (box(0.33f, 0.41f, 0.67f, 0.86f, 0.03f)) {
        if (box(0.37f, 0.45f, 0.63f, 0.82f, 0.02f)) return art.canvas;
        return art.body_dark;
    }
    // The bay's painted outline around it.
    bool in_outer = box(0.22f, 0.10f, 0.78f, 0.92f), in_inner = box(0.27f, 0.15f, 0.73f, 0.87f);
    if (in_outer && !in_inner) return art.bay;
    // Grass, filtered between texels so large sizes are not blocky.
    float fx = x * grass.width - 0.5f, fy = y * grass.height - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto texel = [&](int ix, int iy, int ch) {
        ix = (ix % grass.width + grass.width) % grass.width;
        iy = (iy % grass.height + grass.height) % grass.height;
        return grass.rgba[static_cast<size_t>(iy * grass.width + ix) * 4 + ch] / 255.0f;
    };
    auto channel = [&](int ch) {
        float top = texel(x0, y0, ch) * (1 - tx) + texel(x0 + 1, y0, ch) * tx;
        float bottom = texel(x0, y0 + 1, ch) * (1 - tx) + texel(x0 + 1, y0 + 1, ch) * tx;
        return top * (1 - ty) + bottom * ty;
    };
    return {channel(0), channel(1), channel(2), 1};
}

std::vector<uint8_t> draw(int size, const Art& art, const app::Pixels& grass) {
    // Supersampled so edges stay smooth at 16 pixels.
    const int ss = 8;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    Color c = shade((px + (sx + 0.5f) / ss) / size, (py + (sy + 0.5f) / ss) / size, art, grass);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            uint8_t* o = &rgba[static_cast<size_t>(py * size + px) * 4];
            auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            o[0] = byte(a > 0 ? r / a : 0), o[1] = byte(a > 0 ? g / a : 0), o[2] = byte(a > 0 ? b / a : 0);
            o[3] = byte(a / (ss * ss));
        }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: fieldhaul-make-icons CONTENT_ASSETS_JSON OUT_DIR SIZE...\n");
        return 2;
    }
    Art art;
    std::string error;
    if (!read_art(argv[1], art, error)) {
        std::fprintf(stderr, "fieldhaul-make-icons: %s\n", error.c_str());
        return 1;
    }
    // Coarse grass: at icon sizes the content's fine mottling would only be noise.
    app::Pixels grass = app::make_pattern("grass", art.grass_tint, 24);
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "fieldhaul-make-icons: size \"%s\" is not 8 to 1024\n", argv[i]);
            return 2;
        }
        std::string out = std::string(argv[2]) + "/" + std::to_string(size) + ".png";
        std::vector<uint8_t> px = draw(size, art, grass);
        if (!stbi_write_png(out.c_str(), size, size, 4, px.data(), size * 4)) {
            std::fprintf(stderr, "fieldhaul-make-icons: cannot write \"%s\"\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
