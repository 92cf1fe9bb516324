#pragma once
// Where a frame's fragments go, for the draw benchmark: each pass of the frame counted
// by an occlusion query (fragments that pass the depth test, the ones the fragment
// program runs for), timed between glFinish calls (wall and every thread's CPU), and,
// for the passes into the view, counted per pixel in the stencil buffer so the worst
// regions show. Off, it costs one test per pass; on, it stalls the pipeline at every
// pass, so its times add up to more than a plain frame.

#include <array>
#include <string>
#include <vector>

namespace app {

enum class CensusPass { ShadowMap, HudCover, Solids, Floors, Sky, Transparent, Puffs, Hud, Count };
const char* census_pass_name(CensusPass p);

struct PassCensus {
    double shaded = 0;   // fragments past the depth test
    double wall_ms = 0;  // from the pass's start to its last pixel
    double work_ms = 0;  // CPU of every thread of the process meanwhile
};

/// A square of the view and the fragments its pixels took, by pass.
struct CensusRegion {
    int x = 0, y = 0, size = 0;  // bottom-left pixel, as GL counts
    double per_pixel = 0;
    std::array<double, static_cast<size_t>(CensusPass::Count)> by_pass{};
};

struct CensusFrame {
    std::array<PassCensus, static_cast<size_t>(CensusPass::Count)> passes{};
    int width = 0, height = 0;
    /// Share of the view's pixels shaded 0, 1, 2, 3 and 4 or more times.
    std::array<double, 5> depth_share{};
    /// The regions with the most fragments a pixel, worst first.
    std::vector<CensusRegion> worst;
};

class FragmentCensus {
public:
    FragmentCensus() = default;
    ~FragmentCensus();
    FragmentCensus(const FragmentCensus&) = delete;
    FragmentCensus& operator=(const FragmentCensus&) = delete;

    void set_on(bool on) { on_ = on; }
    bool on() const { return on_; }
    /// The view's size, before its first pass (the stencil buffer of the bound target
    /// is counted into from then on).
    void begin_frame(int view_w, int view_h);
    /// Ends the pass before and starts `p`. `into_view`: drawn into the view's target,
    /// so its pixels are counted; the shadow map's are only summed.
    void pass(CensusPass p, bool into_view = true);
    /// Ends the last pass and works the frame's figures out.
    void end_frame();
    const CensusFrame& last() const { return last_; }
    /// Square regions of this many pixels in `worst`.
    static constexpr int kRegion = 64;

private:
    void close_pass();
    void read_view(CensusPass p);
    bool on_ = false;
    bool in_frame_ = false;
    unsigned query_ = 0;
    CensusPass current_ = CensusPass::Count;
    bool current_in_view_ = false;
    double wall0_ = 0, work0_ = 0;
    CensusFrame frame_, last_;
    std::vector<unsigned char> stencil_;
    std::vector<unsigned short> pixel_total_;
};

/// The figures as text, one line a pass, then the depth shares and the worst regions.
std::string describe(const CensusFrame& f);

}  // namespace app
