// The one shared random generator of the engine.
//
// Algorithm: xoshiro128** (Blackman & Vigna) on four 32-bit words, seeded by running
// splitmix32 over the seed. Every draw is built from 32-bit integer operations only, so
// one seed gives the same sequence with every compiler, standard library and target.
//   - Range(int min, int max): uniform in [min, max), the upper end is never returned;
//     unbiased by rejection (Lemire's multiply-and-reject). max <= min returns min.
//   - Range(float min, float max): min + (max - min) * u, u = k / (2^24 - 1) with k a
//     uniform 24-bit integer, so both ends can come up.
#pragma once

#include <cstdint>

namespace engine::random {

class Generator {
public:
    explicit Generator(int32_t seed = 0) { Seed(seed); }
    void Seed(int32_t seed);
    uint32_t NextU32();
    int32_t Range(int32_t min, int32_t max);
    float Range(float min, float max);
    float Value01();  // [0, 1], both ends included

private:
    uint32_t s_[4] = {};
};

// The shared generator every game component draws from.
Generator& Shared();
inline void Seed(int32_t seed) { Shared().Seed(seed); }
inline int32_t Range(int32_t min, int32_t max) { return Shared().Range(min, max); }
inline float Range(float min, float max) { return Shared().Range(min, max); }

}  // namespace engine::random
