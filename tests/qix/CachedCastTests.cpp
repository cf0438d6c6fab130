// Casts remembered by the most derived type give what dynamic_cast gives: to
// a base at another offset than the object's own (a second base), to a type
// the object is not, for objects of more types than the table holds, over
// and over, const or not, and from two threads at once.

#include <qix/core/CachedCast.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
struct CastProbeBase
{
    virtual ~CastProbeBase() = default;
    int base = 1;
};

struct CastProbeFace
{
    virtual ~CastProbeFace() = default;
    int face = 2;
};

// N even: a plain base; N odd: the face as a second base, so that it lies
// past the start of the object.
template <int N>
struct CastProbePlain : CastProbeBase
{
    double filler[N + 1] = {};
};

template <int N>
struct CastProbeFaced : CastProbeBase, CastProbeFace
{
    double filler[N + 1] = {};
};

template <int N>
std::unique_ptr<CastProbeBase> makeProbe()
{
    if constexpr (N % 2 == 0)
        return std::make_unique<CastProbePlain<N>>();
    else
        return std::make_unique<CastProbeFaced<N>>();
}

// More types than the table has entries, half of them with the face.
template <int... N>
std::vector<std::unique_ptr<CastProbeBase>> makeProbes(std::integer_sequence<int, N...>)
{
    std::vector<std::unique_ptr<CastProbeBase>> probes;
    (probes.push_back(makeProbe<N>()), ...);
    (probes.push_back(makeProbe<N>()), ...);
    return probes;
}

std::vector<std::unique_ptr<CastProbeBase>> probes()
{
    return makeProbes(std::make_integer_sequence<int, 40>());
}

// Each probe, in turns that alternate the order, cast as dynamic_cast casts
// it; the number of mismatches.
int mismatchesOver(const std::vector<std::unique_ptr<CastProbeBase>>& all, int rounds)
{
    int mismatches = 0;
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < all.size(); ++k)
        {
            CastProbeBase* object = all[round % 2 == 0 ? k : all.size() - 1 - k].get();
            const CastProbeBase* constant = object;
            if (qix::cachedDynamicCast<CastProbeFace>(object) != dynamic_cast<CastProbeFace*>(object))
                ++mismatches;
            if (qix::cachedDynamicCast<const CastProbeFace>(constant) != dynamic_cast<const CastProbeFace*>(constant))
                ++mismatches;
            if (qix::cachedDynamicCast<CastProbePlain<0>>(object) != dynamic_cast<CastProbePlain<0>*>(object))
                ++mismatches;
        }
    return mismatches;
}
} // namespace

TEST(CachedCastTest, GivesWhatDynamicCastGivesForEveryTypeAndOrder)
{
    const auto all = probes();
    EXPECT_EQ(mismatchesOver(all, 6), 0);
    CastProbeBase* faced = all[1].get();
    CastProbeFace* face = qix::cachedDynamicCast<CastProbeFace>(faced);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(static_cast<void*>(face), static_cast<void*>(faced)) << "the face lies past the object's start";
    EXPECT_EQ(face->face, 2);
    EXPECT_EQ(qix::cachedDynamicCast<CastProbeFace>(static_cast<CastProbeBase*>(nullptr)), nullptr);
}

TEST(CachedCastTest, TwoThreadsCastTheSameObjectsAtOnce)
{
    const auto all = probes();
    int mismatches[2] = {-1, -1};
    std::thread first([&] { mismatches[0] = mismatchesOver(all, 200); });
    std::thread second([&] { mismatches[1] = mismatchesOver(all, 200); });
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}
