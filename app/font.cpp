/*
 * Bakes a font's glyphs into one distance-field atlas at a fixed base size and places text by
 * scaling the stored metrics. Loading reads the font, takes its line metrics, then renders and
 * packs a fixed set of characters. Layout decodes the UTF-8 text, breaks it into lines, aligns the
 * block and emits one quad for each glyph that has a bitmap. Metrics are kept in pixels at kBase,
 * so drawing at px multiplies them by px / kBase.
 */
#include "app/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace app {

// The stb_truetype info points into the file bytes instead of copying them, so file must stay
// alive and unchanged as long as info is used; kern still reads it after baking.
struct Font::Impl {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float scale = 1;  // font units to pixels at kBase
};

// The lead byte gives the length and the first bits, and each following byte adds six: C3 A9
// starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. After a malformed sequence only one byte is
// skipped and decoding tries again at the next, so E2 82 at the end of the text gives two U+FFFD.
std::vector<uint32_t> decode_utf8(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0, n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > n) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1fu) : len == 3 ? (c & 0x0fu) : (c & 0x07u);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = byte(i + static_cast<size_t>(k));
            if ((cc & 0xc0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3fu);
        }
        // Overlong forms and surrogates are malformed too.
        static const uint32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
        // The shortest-form check refuses C0 80, for example: it decodes to 0, below the 0x80 that
        // a two-byte form must reach.
        if (!ok || cp < min_for_len[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// Defined here, where Impl is complete, because the unique_ptr to it cannot be destroyed with only
// the header's forward declaration.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "font \"" + path + "\" cannot be read";
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    f->impl_ = std::make_unique<Impl>();
    Impl& im = *f->impl_;
    im.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = stbtt_GetFontOffsetForIndex(im.file.data(), 0);
    if (im.file.size() < 12 || offset < 0 || !stbtt_InitFont(&im.info, im.file.data(), offset)) {
        if (error) *error = "font \"" + path + "\" is not a TrueType font";
        return nullptr;
    }
    im.scale = stbtt_ScaleForPixelHeight(&im.info, kBase);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&im.info, &asc, &desc, &gap);
    f->ascent_ = static_cast<float>(asc) * im.scale;
    f->descent_ = static_cast<float>(desc) * im.scale;
    // The descent is negative below the baseline, so subtracting it adds its depth: 1900 - (-480)
    // + 0 gives 2380 font units.
    f->line_height_ = static_cast<float>(asc - desc + gap) * im.scale;

    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201cu, 0x201du, 0x2022u, 0x2026u, 0x20acu, 0x2190u, 0x2191u,
                       0x2192u, 0x2193u, 0x2713u, 0x2605u})
        cps.push_back(c);

    // Shelf packing into a square atlas.
    f->atlas_w_ = f->atlas_h_ = 1024;
    f->atlas_.assign(static_cast<size_t>(f->atlas_w_) * static_cast<size_t>(f->atlas_h_), 0);
    int x = 1, y = 1, row_h = 0;
    for (uint32_t cp : cps) {
        // Glyph index 0 means the font lacks the character; leaving it out of glyphs_ is what
        // makes glyph() fall back to '?'. The space is kept regardless, since layout needs its
        // advance.
        if (cp != 32 && stbtt_FindGlyphIndex(&im.info, static_cast<int>(cp)) == 0) continue;
        Glyph g;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&im.info, static_cast<int>(cp), &adv, &lsb);
        g.advance = static_cast<float>(adv) * im.scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        // The distance scale is 180 / 5 = 36 levels per pixel, so values fall from 180 on the
        // outline to 0 exactly at the edge of the 5 pixel padding.
        unsigned char* bmp = stbtt_GetCodepointSDF(&im.info, im.scale, static_cast<int>(cp), kPadding, kOnEdge,
                                                   static_cast<float>(kOnEdge) / kPadding, &w, &h, &xo, &yo);
        // A glyph without an outline, such as the space, has no bitmap; it is stored with w = 0
        // and layout then moves the pen without emitting a quad.
        if (bmp) {
            // Starts a new shelf below the tallest glyph of this one: at x = 1000 a bitmap 30 wide
            // would need 1031 of 1024 texels. The one texel gaps keep neighbours apart when the
            // atlas is sampled.
            if (x + w + 1 > f->atlas_w_) x = 1, y += row_h + 1, row_h = 0;
            if (y + h + 1 > f->atlas_h_) {
                stbtt_FreeSDF(bmp, nullptr);
                break;  // atlas full: the rest draw as '?'
            }
            for (int r = 0; r < h; ++r)
                std::copy_n(bmp + r * w, w, f->atlas_.begin() + (static_cast<ptrdiff_t>(y + r) * f->atlas_w_ + x));
            stbtt_FreeSDF(bmp, nullptr);
            g.w = w, g.h = h, g.ax = x, g.ay = y;
            g.xoff = static_cast<float>(xo), g.yoff = static_cast<float>(yo);
            x += w + 1;
            row_h = std::max(row_h, h);
        }
        f->glyphs_[cp] = g;
    }
    return f;
}

const Font::Glyph* Font::glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;
    it = glyphs_.find('?');
    return it == glyphs_.end() ? nullptr : &it->second;
}

float Font::kern(uint32_t a, uint32_t b) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

// Measures up to the first newline only. prev = 0 means there is no glyph to kern against yet.
float Font::line_width(const std::string& text, float px) const {
    float s = px / kBase, w = 0;
    uint32_t prev = 0;
    for (uint32_t cp : decode_utf8(text)) {
        if (cp == '\n') break;
        const Glyph* g = glyph(cp);
        if (!g) continue;
        if (prev) w += kern(prev, cp) * s;
        w += g->advance * s;
        prev = cp;
    }
    return w;
}

TextLayout Font::layout(const std::string& text, float px, const Rect& box, engine::TextAlign align, bool wrap) const {
    TextLayout out;
    if (px <= 0) return out;
    float s = px / kBase;
    std::vector<uint32_t> cps = decode_utf8(text);

    // Break into lines of codepoints; wrap at spaces when a word would overflow.
    std::vector<std::vector<uint32_t>> lines(1);
    float max_w = box.size().x;
    auto advance_of = [&](uint32_t cp) {
        const Glyph* g = glyph(cp);
        return g ? g->advance * s : 0.0f;
    };
    float cur = 0;
    size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == '\n') {
            lines.emplace_back();
            cur = 0;
            ++i;
            continue;
        }
        // The next word and the spaces before it.
        size_t j = i;
        // Spaces and the word after them are measured together, so they move to the line as one
        // unit. At least one codepoint is taken, because newlines were handled above, and the loop
        // therefore advances.
        float wsp = 0, wword = 0;
        while (j < cps.size() && cps[j] == ' ') wsp += advance_of(cps[j++]);
        size_t word_start = j;
        while (j < cps.size() && cps[j] != ' ' && cps[j] != '\n') wword += advance_of(cps[j++]);
        // With max_w 100, cur 70, a space of 5 and a word of 30, 105 is too wide and the word
        // opens the next line. An empty line takes its word whatever the width; without that test
        // a word wider than the box would break forever.
        if (wrap && max_w > 0 && !lines.back().empty() && cur + wsp + wword > max_w + 0.01f) {
            lines.emplace_back();
            cur = 0;
            i = word_start;  // the spaces at the break vanish
            continue;
        }
        for (size_t k = i; k < j; ++k) lines.back().push_back(cps[k]);
        cur += wsp + wword;
        i = j;
    }

    float lh = line_height_ * s;
    out.lines = static_cast<int>(lines.size());
    float block_h = lh * static_cast<float>(lines.size());
    int a = static_cast<int>(align);
    // The alignment value is read as a 3 by 3 grid, row by row: 5 gives column 2 and row 1,
    // right-aligned and vertically centred.
    int col = a % 3, row = a / 3;  // 0 upper/left .. 2 lower/right
    float top = row == 0 ? box.max.y : row == 1 ? box.centre().y + block_h / 2 : box.min.y + block_h;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        // The whole line is measured first, kerning included, because centred and right-aligned
        // lines need the width to find where the pen starts.
        float w = 0;
        uint32_t prev = 0;
        for (uint32_t cp : line) {
            if (prev) w += kern(prev, cp) * s;
            w += advance_of(cp);
            prev = cp;
        }
        out.size.x = std::max(out.size.x, w);
        float pen = col == 0 ? box.min.x : col == 1 ? box.centre().x - w / 2 : box.max.x - w;
        // Baselines on whole pixels keep small text steady.
        float baseline = std::round(top - ascent_ * s - lh * static_cast<float>(li));
        prev = 0;
        for (uint32_t cp : line) {
            const Glyph* g = glyph(cp);
            if (!g) continue;
            if (prev) pen += kern(prev, cp) * s;
            if (g->w > 0) {
                GlyphQuad q;
                // yoff counts down from the baseline while the quad's y goes up, hence the
                // subtractions: at s = 1, yoff = -30 and h = 35 put the top 30 above the baseline
                // and the bottom 5 below it.
                q.p0 = {pen + g->xoff * s, baseline - (g->yoff + static_cast<float>(g->h)) * s};
                q.p1 = {pen + (g->xoff + static_cast<float>(g->w)) * s, baseline - g->yoff * s};
                q.uv_top_left = {static_cast<float>(g->ax) / static_cast<float>(atlas_w_), static_cast<float>(g->ay) / static_cast<float>(atlas_h_)};
                q.uv_bottom_right = {static_cast<float>(g->ax + g->w) / static_cast<float>(atlas_w_),
                                     static_cast<float>(g->ay + g->h) / static_cast<float>(atlas_h_)};
                out.quads.push_back(q);
            }
            pen += g->advance * s;
            prev = cp;
        }
    }
    out.size.y = block_h;
    return out;
}

}  // namespace app
