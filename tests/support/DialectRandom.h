#pragma once

// The shader dialect's hash-based random numbers on the processor, for
// tests that predict what a shader drew: each float's bits mixed by Bob
// Jenkins' one-at-a-time hashing, further floats' hashes mixed into the
// first one's bits, the low 23 bits of the result taken as a mantissa in
// [1, 2) and moved to [0, 1).
#include <bit>
#include <cstdint>

namespace dialectrandom
{
inline uint32_t hashWord(uint32_t x)
{
    x += x << 10u;
    x ^= x >> 6u;
    x += x << 3u;
    x ^= x >> 11u;
    x += x << 15u;
    return x;
}

inline uint32_t bitsOf(float f)
{
    return std::bit_cast<uint32_t>(f);
}

inline float unitFromHash(uint32_t h)
{
    return std::bit_cast<float>((h & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
}

// The dialect's random of one float.
inline float random(float x)
{
    return unitFromHash(hashWord(bitsOf(x)));
}

// The dialect's random2 of two floats.
inline float random2(float a, float b)
{
    return unitFromHash(hashWord(bitsOf(a) ^ hashWord(bitsOf(b))));
}
} // namespace dialectrandom
