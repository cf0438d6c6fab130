#pragma once

// Point-cache files written byte by byte, and the largest single allocation
// made while a call runs (sanitizer builds only).

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define PC2_TEST_HAS_ALLOCATION_HOOKS 1
#elif __has_include(<sanitizer/allocator_interface.h>) && defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PC2_TEST_HAS_ALLOCATION_HOOKS 1
#endif
#endif
#endif

#ifdef PC2_TEST_HAS_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace pc2test
{
// The header fields of a cache; the signature's 12 bytes as they are written.
struct Header
{
    std::string signature{"POINTCACHE2", 12};
    int32_t version = 1;
    int32_t points = 0;
    float startFrame = 0.0f;
    float sampleRate = 1.0f;
    int32_t samples = 0;
};

inline void appendInt(std::string& bytes, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((u >> shift) & 0xff);
}

inline void appendFloat(std::string& bytes, float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendInt(bytes, bits);
}

inline std::string headerBytes(const Header& header)
{
    std::string bytes = header.signature;
    appendInt(bytes, header.version);
    appendInt(bytes, header.points);
    appendFloat(bytes, header.startFrame);
    appendFloat(bytes, header.sampleRate);
    appendInt(bytes, header.samples);
    return bytes;
}

// A whole cache: the header, then the floats.
inline std::string cacheBytes(const Header& header, const std::vector<float>& floats)
{
    std::string bytes = headerBytes(header);
    for (const float f : floats)
        appendFloat(bytes, f);
    return bytes;
}

inline bool writeBytes(const juce::File& file, const std::string& bytes)
{
    file.deleteFile();
    return file.replaceWithData(bytes.data(), bytes.size()) || bytes.empty();
}

// A cache of `points` points over `samples` samples in which point v of
// sample s sits at base(v) + (step * s, 0, 0).
inline std::vector<float> movingPositions(int points, int samples, const std::function<juce::Point<float>(int)>& base,
                                          float step)
{
    std::vector<float> floats;
    floats.reserve(static_cast<size_t>(3 * points * samples));
    for (int s = 0; s < samples; ++s)
        for (int v = 0; v < points; ++v)
        {
            const juce::Point<float> p = base(v);
            floats.push_back(p.x + step * static_cast<float>(s));
            floats.push_back(p.y);
            floats.push_back(0.0f);
        }
    return floats;
}

#ifdef PC2_TEST_HAS_ALLOCATION_HOOKS
namespace detail
{
inline std::atomic<bool> recording{false};
inline std::atomic<size_t> largest{0};

inline void onAllocation(const volatile void* /*pointer*/, size_t size)
{
    if (!recording.load(std::memory_order_relaxed))
        return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed))
    {
    }
}

inline void onFree(const volatile void* /*pointer*/)
{
}
} // namespace detail
#endif

// Whether allocations can be watched in this build.
inline bool canWatchAllocations()
{
#ifdef PC2_TEST_HAS_ALLOCATION_HOOKS
    return true;
#else
    return false;
#endif
}

// The largest single allocation any thread made while the call ran; 0
// where allocations cannot be watched.
inline size_t largestAllocationDuring(const std::function<void()>& call)
{
#ifdef PC2_TEST_HAS_ALLOCATION_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&detail::onAllocation, &detail::onFree);
    (void)installed;
    detail::largest.store(0);
    detail::recording.store(true);
    call();
    detail::recording.store(false);
    return detail::largest.load();
#else
    call();
    return 0;
#endif
}
} // namespace pc2test
