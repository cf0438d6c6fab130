#include <qix/core/RandomGenerator.h>

#include <cmath>

namespace qix
{
namespace
{
constexpr uint64_t multiplier = 0x5DEECE66DULL;
constexpr uint64_t increment = 11;
constexpr uint64_t mask48 = (uint64_t{1} << 48) - 1;
} // namespace

RandomGenerator RandomGenerator::fromSeed(int seed) noexcept
{
    RandomGenerator g(static_cast<uint64_t>(static_cast<int64_t>(seed)));
    g.nextUint32();
    return g;
}

uint32_t RandomGenerator::seedFromPair(int a, int b) noexcept
{
    const int64_t mixed = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a)) * 0x9E3779B9ULL
                                               + static_cast<uint64_t>(static_cast<int64_t>(b)) * 0xC90FDAA2ULL);
    state = static_cast<uint64_t>(mixed >> 5);
    return nextUint32();
}

uint64_t RandomGenerator::nextUint64() noexcept
{
    state = state * multiplier + increment;
    return state;
}

uint32_t RandomGenerator::nextUint32() noexcept
{
    state = (state * multiplier + increment) & mask48;
    return static_cast<uint32_t>(state >> 16);
}

uint32_t RandomGenerator::nextInteger(uint32_t n) noexcept
{
    return n == 0 ? 0 : (nextUint32() & 0x7fffffffu) % n;
}

void RandomGenerator::fillBytes(void* buffer, size_t length) noexcept
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(nextInteger(256));
}

double RandomGenerator::nextGaussian() noexcept
{
    double u = 0.0;
    double w = 0.0;
    do
    {
        u = nextUint32() / 4294967295.0 * 2.0 - 1.0;
        const double v = nextUint32() / 4294967295.0 * 2.0 - 1.0;
        w = v * v + u * u;
    } while (w >= 1.0 || w == 0.0);
    return std::sqrt(-2.0 * std::log(w) / w) * u;
}

size_t RandomGenerator::pickWeightedIndex(const std::vector<double>& weights, double total) noexcept
{
    if (weights.empty())
        return 0;
    if (total == 0.0)
        for (double w : weights)
            total += w;
    double r = nextUint32() / 4294967295.0 * total;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        if (r <= weights[i])
            return i;
        r -= weights[i];
    }
    return weights.size() - 1;
}
} // namespace qix
