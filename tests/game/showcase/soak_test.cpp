// The showcase left running headless with real physics: thousands of passes of the loop
// (drive in, stop, soldiers walk and board, drive on, restart) with a flat object count
// and a clean log.

#include <gtest/gtest.h>

#include <algorithm>

#include "showcase_scene.h"

using engine::testing::Harness;

namespace {

TEST(ShowcaseSoak, ThousandsOfLoopsKeepTheObjectCountFlat) {
    Harness h({.physics = true});
    showcase::Scene s(h);
    h.step();
    ASSERT_NE(s.clone(), nullptr);

    constexpr int kLoops = 2000;
    engine::Ref<engine::SceneObject> driving(s.clone());
    std::vector<size_t> counts;
    std::vector<uint64_t> loop_frames;
    uint64_t last = h->clock().frame_count();
    const uint64_t frame_cap = 400ull * kLoops;
    while (static_cast<int>(counts.size()) < kLoops && h->clock().frame_count() < frame_cap) {
        h.step();
        if (!driving) {  // the copy that drove was retired at the end of this frame
            counts.push_back(h->object_count());
            loop_frames.push_back(h->clock().frame_count() - last);
            last = h->clock().frame_count();
            driving = s.clone();
        }
    }
    ASSERT_EQ(counts.size(), static_cast<size_t>(kLoops)) << "the loop stalled";
    auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
    EXPECT_EQ(*lo, *hi);
    EXPECT_EQ(s.trucks(), 2u);
    // every pass went through the soldiers' boarding: the truck waited for them
    auto [fast, slow] = std::minmax_element(loop_frames.begin() + 1, loop_frames.end());
    EXPECT_GT(*fast, 60u);  // at least the 1 s the soldiers wait
    EXPECT_LT(*slow, 400u);
    EXPECT_EQ(h.log().count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(h.log().count(engine::LogLevel::Error), 0u);
}

}  // namespace
