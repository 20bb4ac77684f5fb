/*
 * Expands a seed into four state words and derives 32-bit draws, integer ranges and floats from
 * them; each draw advances the state, so results depend on the order of calls.
 */
#include "engine/random/random.h"

namespace engine::random {
namespace {

uint32_t SplitMix32(uint32_t& state) {
    uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

// k must lie between 1 and 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Generator::Seed(int32_t seed) {
    uint32_t st = static_cast<uint32_t>(seed);
    for (uint32_t& w : s_) w = SplitMix32(st);
    // splitmix32 never yields four zero words in a row, but keep the guard cheap and explicit.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Generator::NextU32() {
    const uint32_t result = Rotl(s_[1] * 5u, 7) * 9u;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int32_t Generator::Range(int32_t min, int32_t max) {
    // Returns without a draw, so the sequence does not advance.
    if (max <= min) return min;
    // Subtracted in 64 bits because the span from -2000000000 to 2000000000 overflows int32_t but
    // fits uint32_t.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for a span of 10 it is 6, so low values 0 to 5 are drawn again.
        // Testing low < span first usually avoids the division.
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float Generator::Value01() {
    const uint32_t k = NextU32() >> 8;  // 24 bits
    return static_cast<float>(k) / 16777215.0f;
}

float Generator::Range(float min, float max) { return min + (max - min) * Value01(); }

Generator& Shared() {
    static Generator g;
    return g;
}

}  // namespace engine::random
