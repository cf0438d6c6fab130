#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace graphics
{
class GraphicsContext;
class GraphicsTime;

// Three GPU time stamps used in turn, so that reading one never waits for
// the frame that has just been sent: each measure issues a stamp and reads
// the one issued two measures earlier.
class GraphicsTimeRing
{
public:
    GraphicsTimeRing();
    ~GraphicsTimeRing();
    GraphicsTimeRing(const GraphicsTimeRing&) = delete;
    GraphicsTimeRing& operator=(const GraphicsTimeRing&) = delete;

    // True at once when the three stamps exist; otherwise makes them with the
    // context and starts over. False, with no stamp kept, when the context
    // cannot make one (no native context of its own is current).
    bool create(GraphicsContext& context);
    // Issues a stamp and reads the one issued two calls earlier into time
    // (nanoseconds); false while there is none yet, or before create.
    bool measure(uint64_t& time);
    // Deletes the stamps, on the context they were made on.
    void release();

    bool isCreated() const noexcept;

private:
    std::array<std::unique_ptr<GraphicsTime>, 3> times;
    int32_t writeIndex = 0;
    int32_t readIndex = 1;
};
} // namespace graphics
