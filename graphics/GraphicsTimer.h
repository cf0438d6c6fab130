#pragma once

#include <cstdint>

namespace graphics
{
// One GPU time-stamp query.
class GraphicsTime
{
public:
    virtual ~GraphicsTime() = default;
    // Issued and its result not read yet.
    virtual bool isIssued() const = 0;
    virtual void issue() = 0;
    // True once read; false when never issued.
    virtual bool isResultAvailable() = 0;
    // Nanoseconds; 0 when never issued. Waits for the GPU the first time.
    virtual uint64_t getResult() = 0;
};

// The GPU time spent between begin and end.
class GraphicsTimer
{
public:
    virtual ~GraphicsTimer() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    // Milliseconds, read from the GPU once and kept; 0 before an end.
    virtual double getElapsedMilliseconds() = 0;
};
} // namespace graphics
