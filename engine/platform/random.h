#pragma once
#include <cstdint>
#include <random>

namespace engine {

/// Seeded random numbers; tests fix the seed or force the next values.
class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    /// Uniform integer in [min, max); returns min when the range is empty.
    int range(int min, int max_exclusive) {
        if (max_exclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, max_exclusive - 1)(gen_);
    }
    /// Uniform float in [min, max].
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(gen_);
    }
    /// Uniform float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
