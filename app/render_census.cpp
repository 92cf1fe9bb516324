/*
 * Measures what each pass of a frame costs in samples past the depth test, wall time and CPU time,
 * and formats the result as a table. A frame runs begin_frame, then pass at the start of each
 * stage, then end_frame; starting a pass first closes the one before, so passes cannot nest.
 * Closing reads the query and, for passes into the view, the stencil counts, and adds both to the
 * frame record. Only end_frame copies that record to the one last() returns.
 */
#include "app/render_census.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/gl.h"

namespace app {

namespace {

constexpr size_t kPasses = static_cast<size_t>(CensusPass::Count);

double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sums the CPU time of all threads, so a pass can show more work than wall time: four threads busy
// for 10 ms give about 40 ms.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

const char* census_pass_name(CensusPass p) {
    switch (p) {
        case CensusPass::ShadowMap: return "shadow map";
        case CensusPass::HudCover: return "HUD cover";
        case CensusPass::Solids: return "solids";
        case CensusPass::Floors: return "floors";
        case CensusPass::Sky: return "sky";
        case CensusPass::Transparent: return "transparent";
        case CensusPass::Puffs: return "puffs";
        case CensusPass::Hud: return "HUD";
        case CensusPass::Count: break;
    }
    return "?";
}

FragmentCensus::~FragmentCensus() {
    if (query_ && gl::loaded()) gl::DeleteQueries(1, &query_);
}

void FragmentCensus::begin_frame(int view_w, int view_h) {
    if (!on_) return;
    if (!query_) gl::GenQueries(1, &query_);
    frame_ = {};
    frame_.width = std::max(1, view_w);
    frame_.height = std::max(1, view_h);
    // Rounded up so the partial regions at the right and top edges get an entry too: a view 1000
    // pixels wide has 16 columns, the last starting at x 960.
    const int cols = (frame_.width + kRegion - 1) / kRegion, rows = (frame_.height + kRegion - 1) / kRegion;
    frame_.worst.assign(static_cast<size_t>(cols * rows), CensusRegion{});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            CensusRegion& g = frame_.worst[static_cast<size_t>(r * cols + c)];
            g.x = c * kRegion, g.y = r * kRegion, g.size = kRegion;
        }
    pixel_total_.assign(static_cast<size_t>(frame_.width) * static_cast<size_t>(frame_.height), 0);
    current_ = CensusPass::Count;
    in_frame_ = true;
    gl::Finish();
    wall0_ = wall_ms();
    work0_ = process_cpu_ms();
}

void FragmentCensus::pass(CensusPass p, bool into_view) {
    if (!on_ || !in_frame_) return;
    // Has to come first: all passes share one query object and one stencil buffer, so the earlier
    // pass's results must be read before either starts again.
    close_pass();
    current_ = p;
    current_in_view_ = into_view;
    if (into_view) {
        // glClear obeys both the stencil mask and the scissor box, so both are opened up first;
        // otherwise counts from the last pass would survive. The scissor test is then put back as
        // it was.
        gl::ClearStencil(0);
        gl::StencilMask(0xFF);
        const bool scissor = gl::IsEnabled(GL_SCISSOR_TEST);
        gl::Disable(GL_SCISSOR_TEST);
        gl::Clear(GL_STENCIL_BUFFER_BIT);
        if (scissor) gl::Enable(GL_SCISSOR_TEST);
        // Every fragment past the depth test adds one to its pixel.
        gl::Enable(GL_STENCIL_TEST);
        gl::StencilFunc(GL_ALWAYS, 0, 0xFF);
        // GL_INCR stops at 255 instead of wrapping, so that is the most one pass can count for a
        // pixel.
        gl::StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    } else {
        gl::Disable(GL_STENCIL_TEST);
    }
    gl::BeginQuery(GL_SAMPLES_PASSED, query_);
    // Finishes the work queued earlier, the stencil clear included, so that it is not charged to
    // this pass.
    gl::Finish();
    wall0_ = wall_ms();
    work0_ = process_cpu_ms();
}

void FragmentCensus::close_pass() {
    if (current_ == CensusPass::Count) return;
    // Waits for the pass to be drawn before the clocks are read. The query and stencil readbacks
    // come after them and stay out of the times.
    gl::Finish();
    PassCensus& pc = frame_.passes[static_cast<size_t>(current_)];
    // Added rather than assigned, so a pass started more than once in a frame shows its sum.
    pc.wall_ms += wall_ms() - wall0_;
    pc.work_ms += process_cpu_ms() - work0_;
    gl::EndQuery(GL_SAMPLES_PASSED);
    GLuint64 n = 0;
    gl::GetQueryObjectui64v(query_, GL_QUERY_RESULT, &n);
    pc.shaded += static_cast<double>(n);
    if (current_in_view_) read_view(current_);
    gl::Disable(GL_STENCIL_TEST);
    current_ = CensusPass::Count;
}

void FragmentCensus::read_view(CensusPass p) {
    GLint vp[4] = {};
    gl::GetIntegerv(GL_VIEWPORT, vp);
    // The HUD over a view drawn smaller covers another size: summed, not mapped.
    if (vp[0] != 0 || vp[1] != 0 || vp[2] != frame_.width || vp[3] != frame_.height) return;
    const size_t w = static_cast<size_t>(frame_.width), h = static_cast<size_t>(frame_.height);
    stencil_.resize(w * h);
    // Rows must be packed tightly for the y * w + x index: the default alignment of 4 would pad
    // them whenever the width is not a multiple of 4.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, frame_.width, frame_.height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil_.data());
    const int cols = (frame_.width + kRegion - 1) / kRegion;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const unsigned char n = stencil_[y * w + x];
            if (!n) continue;
            pixel_total_[y * w + x] += n;
            // With 16 columns, pixel (70, 130) falls in column 1 of row 2, which is region 33.
            const size_t region = (y / kRegion) * static_cast<size_t>(cols) + x / kRegion;
            frame_.worst[region].by_pass[static_cast<size_t>(p)] += n;
        }
}

void FragmentCensus::end_frame() {
    if (!on_ || !in_frame_) return;
    close_pass();
    in_frame_ = false;
    // Pixels shaded four times or more share the last slot; the loop below turns the counts into
    // shares of the view.
    for (unsigned short n : pixel_total_) frame_.depth_share[std::min<size_t>(n, 4)] += 1;
    for (double& s : frame_.depth_share) s /= static_cast<double>(std::max<size_t>(1, pixel_total_.size()));
    for (CensusRegion& g : frame_.worst) {
        // Edge regions are divided by the pixels they really hold: at x 960 in a view 1000 wide, a
        // region is 40 wide, not 64.
        const int gw = std::min(g.size, frame_.width - g.x), gh = std::min(g.size, frame_.height - g.y);
        double sum = 0;
        for (double v : g.by_pass) sum += v;
        for (double& v : g.by_pass) v /= gw * gh;
        g.per_pixel = sum / (gw * gh);
    }
    // Sorting breaks the link between a region's index and its place in the view, so it has to
    // follow all the counting.
    std::sort(frame_.worst.begin(), frame_.worst.end(),
              [](const CensusRegion& a, const CensusRegion& b) { return a.per_pixel > b.per_pixel; });
    last_ = frame_;
}

std::string describe(const CensusFrame& f) {
    std::string out;
    char line[256];
    const double pixels = static_cast<double>(f.width) * f.height;
    std::snprintf(line, sizeof line, "%-14s %12s %10s %9s %9s\n", "pass", "fragments", "per pixel", "wall ms", "work ms");
    out += line;
    double total = 0;
    for (size_t i = 0; i < kPasses; ++i) {
        const PassCensus& p = f.passes[i];
        total += p.shaded;
        std::snprintf(line, sizeof line, "%-14s %12.0f %10.3f %9.2f %9.2f\n", census_pass_name(static_cast<CensusPass>(i)),
                      p.shaded, p.shaded / pixels, p.wall_ms, p.work_ms);
        out += line;
    }
    std::snprintf(line, sizeof line, "%-14s %12.0f %10.3f\n", "all", total, total / pixels);
    out += line;
    std::snprintf(line, sizeof line, "view pixels shaded 0/1/2/3/4+ times: %.3f %.3f %.3f %.3f %.3f\n", f.depth_share[0],
                  f.depth_share[1], f.depth_share[2], f.depth_share[3], f.depth_share[4]);
    out += line;
    for (size_t i = 0; i < std::min<size_t>(6, f.worst.size()); ++i) {
        const CensusRegion& g = f.worst[i];
        std::snprintf(line, sizeof line, "region x %4d y %4d: %.2f a pixel (", g.x, g.y, g.per_pixel);
        out += line;
        for (size_t p = 0; p < kPasses; ++p) {
            // Anything smaller would print as 0.00.
            if (g.by_pass[p] < 0.005) continue;
            std::snprintf(line, sizeof line, " %s %.2f", census_pass_name(static_cast<CensusPass>(p)), g.by_pass[p]);
            out += line;
        }
        out += " )\n";
    }
    return out;
}

}  // namespace app
