#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsTimeRing.h>
#include <graphics/GraphicsTimer.h>

#include <algorithm>

namespace graphics
{
GraphicsTimeRing::GraphicsTimeRing() = default;

GraphicsTimeRing::~GraphicsTimeRing() = default;

bool GraphicsTimeRing::isCreated() const noexcept
{
    return std::all_of(times.begin(), times.end(), [](const auto& time) { return time != nullptr; });
}

bool GraphicsTimeRing::create(GraphicsContext& context)
{
    if (isCreated())
        return true;
    for (auto& time : times)
    {
        time.reset(context.createTime());
        if (time == nullptr)
        {
            release();
            return false;
        }
    }
    writeIndex = 0;
    readIndex = 1;
    return true;
}

bool GraphicsTimeRing::measure(uint64_t& time)
{
    if (!isCreated())
        return false;
    times[static_cast<size_t>(writeIndex)]->issue();
    GraphicsTime& read = *times[static_cast<size_t>(readIndex)];
    const bool issued = read.isIssued();
    if (issued)
        time = read.getResult();
    writeIndex = (writeIndex + 1) % 3;
    readIndex = (readIndex + 1) % 3;
    return issued;
}

void GraphicsTimeRing::release()
{
    for (auto& time : times)
        time.reset();
}
} // namespace graphics
