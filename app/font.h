#pragma once
// Text: one TrueType font baked once into a signed-distance atlas (so one atlas serves
// every size crisply), and text layout in a rectangle: lines split at '\n', words
// wrapped to the rectangle's width, the block aligned as the Text asks. UTF-8; glyphs
// the atlas lacks draw as '?'.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ui_layout.h"
#include "engine/core/math.h"
#include "engine/ui/ui.h"

namespace app {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct GlyphQuad {
    /// Pixels, y up: p0 bottom-left, p1 top-right.
    engine::Vec2 p0, p1;
    /// Atlas coordinates of the glyph's top-left and bottom-right.
    engine::Vec2 uv_top_left, uv_bottom_right;
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    int lines = 0;
    /// Width of the widest line and height of the block, pixels.
    engine::Vec2 size{0};
};

class Font {
public:
    /// Loads and bakes; null (with `error` set) when the file is missing or not a font.
    static std::unique_ptr<Font> load(const std::string& path, std::string* error = nullptr);
    ~Font();

    /// Lays out `text` at `pixel_size` in `box`. Wraps at the box width when `wrap`.
    TextLayout layout(const std::string& text, float pixel_size, const Rect& box, engine::TextAlign align,
                      bool wrap = true) const;
    /// Width of one line of text without wrapping, pixels.
    float line_width(const std::string& text, float pixel_size) const;
    float line_height(float pixel_size) const { return line_height_ * pixel_size / kBase; }

    /// The atlas: one byte per texel (distance; `edge()` is the outline).
    int atlas_width() const { return atlas_w_; }
    int atlas_height() const { return atlas_h_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    static constexpr float edge() { return kOnEdge / 255.0f; }
    /// Distance units per atlas texel at the bake size (for the shader's smoothing).
    static constexpr float kBase = 42.0f;
    static constexpr int kPadding = 5;
    static constexpr int kOnEdge = 180;
    bool has_glyph(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

private:
    struct Glyph {
        float advance = 0;  // at kBase
        float xoff = 0, yoff = 0;  // bitmap offset from the pen, y down
        int w = 0, h = 0;
        int ax = 0, ay = 0;  // atlas position
    };
    Font() = default;
    const Glyph* glyph(uint32_t cp) const;
    float kern(uint32_t a, uint32_t b) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    float ascent_ = 0, descent_ = 0, line_height_ = 0;  // at kBase
    int atlas_w_ = 0, atlas_h_ = 0;
    std::vector<uint8_t> atlas_;
};

/// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<uint32_t> decode_utf8(const std::string& s);

}  // namespace app
