/*
 * Runs the same random operations on FlatMap and on std::unordered_map, compares what they return,
 * and sweeps over all keys at the end of a round. The second round starts from cleared maps, so
 * keys or values left over from the first would show up as a mismatch.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "engine/scene/flat_map.h"

using engine::FlatMap;

// Random inserts, overwrites and lookups against the standard map, with keys that
// collide in their low bits (pointers 64 bytes apart) and short strings.
TEST(FlatMap, AgreesWithTheStandardMapThroughGrowthAndClear) {
    std::mt19937 rng(7);
    // Only the addresses in this block are used as keys. They lie 64 bytes apart, so their low six
    // bits are all the same.
    std::vector<char> block(64 * 5000);
    FlatMap<const char*, int> by_ptr;
    std::unordered_map<const char*, int> ptr_oracle;
    std::vector<std::string> names;
    // 4001 is prime, so the 3000 names are all different: k0, k3918, k3835 and so on. The vector
    // must not change afterwards, since by_name holds views into these strings.
    for (int i = 0; i < 3000; ++i) names.push_back("k" + std::to_string(i * 7919 % 4001));
    FlatMap<std::string_view, int> by_name;
    std::unordered_map<std::string_view, int> name_oracle;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) by_name.reserve(100);  // smaller than what goes in: must grow
        for (int step = 0; step < 20000; ++step) {
            const char* p = block.data() + 64 * (rng() % 5000);
            std::string_view n = names[rng() % names.size()];
            int v = static_cast<int>(rng() % 1000);
            switch (rng() % 3) {
            case 0: {
                // try_emplace must leave an existing value alone and return a pointer to it, so a
                // repeated key gives the old value, not v.
                auto [at, fresh] = by_ptr.try_emplace(p, v);
                auto [it, ofresh] = ptr_oracle.try_emplace(p, v);
                ASSERT_EQ(fresh, ofresh);
                ASSERT_EQ(*at, it->second);
                break;
            }
            case 1:
                by_name.assign(n, v);
                name_oracle[n] = v;
                break;
            default: {
                auto [at, fresh] = by_name.try_emplace(n, v);
                auto [it, ofresh] = name_oracle.try_emplace(n, v);
                ASSERT_EQ(fresh, ofresh);
                ASSERT_EQ(*at, it->second);
            }
            }
        }
        ASSERT_EQ(by_ptr.size(), ptr_oracle.size());
        ASSERT_EQ(by_name.size(), name_oracle.size());
        for (int i = 0; i < 5000; ++i) {
            const char* p = block.data() + 64 * i;
            auto it = ptr_oracle.find(p);
            const int* at = by_ptr.find(p);
            ASSERT_EQ(at != nullptr, it != ptr_oracle.end()) << i;
            if (at) {
                ASSERT_EQ(*at, it->second);
            }
        }
        for (auto& n : names) {
            auto it = name_oracle.find(n);
            const int* at = by_name.find(n);
            ASSERT_EQ(at != nullptr, it != name_oracle.end()) << n;
            if (at) {
                ASSERT_EQ(*at, it->second);
            }
        }
        EXPECT_EQ(by_name.find("not a key"), nullptr);
        by_ptr.clear();
        ptr_oracle.clear();
        by_name.clear();
        name_oracle.clear();
        EXPECT_TRUE(by_name.empty());
        EXPECT_EQ(by_name.find(names[0]), nullptr);
    }
}
