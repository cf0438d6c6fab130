#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qix
{
// 64-bit linear congruential generator. Object spaces draw uids from the full
// 64-bit step; particle and effect code uses the 48-bit variant.
class RandomGenerator
{
public:
    explicit RandomGenerator(uint64_t initialState = 0) noexcept : state(initialState) {}
    static RandomGenerator fromSeed(int seed) noexcept;

    uint32_t seedFromPair(int a, int b) noexcept;
    void setState(uint64_t newState) noexcept { state = newState; }
    uint64_t getState() const noexcept { return state; }

    uint64_t nextUint64() noexcept;
    uint32_t nextUint32() noexcept;
    uint32_t nextInteger(uint32_t n) noexcept;
    void fillBytes(void* buffer, size_t length) noexcept;
    double nextGaussian() noexcept;
    size_t pickWeightedIndex(const std::vector<double>& weights, double total) noexcept;

private:
    uint64_t state;
};
} // namespace qix
