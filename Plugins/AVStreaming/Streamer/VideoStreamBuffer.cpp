#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>

#include <cstdlib>

namespace kavel
{
namespace
{
constexpr int64_t farthestNearFrame = 50;

graphics::NativeGraphicsContextManager* managerOf(graphics::GraphicsContext* context)
{
    return context != nullptr ? context->getNativeContextManager() : nullptr;
}

// Other contexts see a shared texture's new pixels only once the commands
// that wrote them have completed: the uploading thread waits on a fence
// (finishing outright when none can be made) before the frame is published.
void waitForUploads(graphics::GLFunctions& functions)
{
    constexpr GLuint64 oneSecond = 1000000000;
    GLsync fence = functions.fenceSync();
    if (fence == nullptr)
    {
        functions.finish();
        return;
    }
    functions.clientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, oneSecond);
    functions.deleteSync(fence);
}
} // namespace

VideoStreamBuffer::VideoStreamBuffer(graphics::GraphicsContext* context, const graphics::PixelFormat& format,
                                     int32_t frameWidth, int32_t frameHeight, bool withMipMaps, uint64_t length,
                                     uint64_t bufferSize, uint64_t backBufferSize, int32_t option)
    : StreamBuffer(length, bufferSize, backBufferSize, false),
      graphicsContext(context),
      pixelFormat(format),
      width(frameWidth),
      height(frameHeight),
      mipMapping(withMipMaps),
      textureSetOption(option)
{
}

VideoStreamBuffer::~VideoStreamBuffer()
{
    clear();
}

void VideoStreamBuffer::deleteTextureSet()
{
    if (textureSet == nullptr)
        return;
    graphics::NativeGraphicsContextManager* manager = managerOf(graphicsContext);
    if (manager == nullptr)
    {
        textureSet.reset();
        return;
    }
    const graphics::NativeGraphicsContextScope scope(manager, manager->getNextOffscreenContext());
    textureSet.reset();
}

void VideoStreamBuffer::clearItems()
{
    uploadOrder.clear();
    std::fill(slots.begin(), slots.end(), -1);
    deleteTextureSet();
}

bool VideoStreamBuffer::containsItem(int32_t index) const
{
    return std::find(slots.begin(), slots.end(), static_cast<int64_t>(index)) != slots.end();
}

uint64_t VideoStreamBuffer::getNumItems() const
{
    return static_cast<uint64_t>(std::count_if(slots.begin(), slots.end(), [](int64_t f) { return f != -1; }));
}

void VideoStreamBuffer::removeLastItem()
{
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        if (*it != -1)
        {
            *it = -1;
            return;
        }
}

void VideoStreamBuffer::removeFirstItem()
{
    for (int64_t& f : slots)
        if (f != -1)
        {
            f = -1;
            return;
        }
}

uint64_t VideoStreamBuffer::countItemsInRange(uint64_t first, uint64_t count) const
{
    uint64_t total = 0;
    for (int64_t f : slots)
    {
        const auto value = static_cast<uint64_t>(f);
        if (first <= value && value < first + count)
            ++total;
    }
    return total;
}

void VideoStreamBuffer::bufferSizesChanged(uint64_t newBackBufferSize, uint64_t newBufferSize)
{
    const uint64_t count = newBufferSize + newBackBufferSize + 1;
    if (count == slots.size())
        return;
    uploadOrder.erase(
        std::remove_if(uploadOrder.begin(), uploadOrder.end(), [count](uint64_t slot) { return slot >= count; }),
        uploadOrder.end());
    std::fill(slots.begin(), slots.end(), -1);
    deleteTextureSet();
}

uint64_t VideoStreamBuffer::getNumSlots() const
{
    const juce::ScopedLock guard(lock);
    return slots.size();
}

void VideoStreamBuffer::evictFor(int64_t position)
{
    const juce::ScopedLock guard(lock);
    const uint64_t keepBefore = direction == 1 ? backBufferSize : bufferSize;
    const uint64_t keepAfter = direction == 1 ? bufferSize : backBufferSize;
    const auto p = static_cast<uint64_t>(position);
    const auto inside = [&](int64_t frame) {
        if (p < keepBefore)
            return false;
        const auto f = static_cast<uint64_t>(frame);
        return p - keepBefore <= f && f <= p + keepAfter;
    };
    for (auto it = uploadOrder.begin(); it != uploadOrder.end(); ++it)
    {
        const uint64_t slot = *it;
        if (slot < slots.size() && inside(slots[slot]))
            continue;
        if (slot < slots.size())
            slots[slot] = -1;
        uploadOrder.erase(it);
        return;
    }
    if (uploadOrder.empty())
        return;
    const uint64_t oldest = uploadOrder.front();
    uploadOrder.pop_front();
    if (oldest < slots.size())
        slots[oldest] = -1;
}

void VideoStreamBuffer::uploadFrame(int64_t frameIndex, const std::vector<graphics::Color2dBuffer*>& planes,
                                    int64_t position)
{
    const juce::ScopedLock guard(lock);
    if (std::find(slots.begin(), slots.end(), frameIndex) != slots.end())
        return;
    const uint64_t n = bufferSize + backBufferSize + 1;
    if (getNumItems() >= n)
        evictFor(position);
    graphics::NativeGraphicsContextManager* manager = managerOf(graphicsContext);
    if (manager == nullptr)
        return;
    // Without an offscreen context the scope would leave whatever context
    // this thread has current, if any: the frame is dropped instead.
    graphics::NativeGraphicsContext* offscreen = manager->getNextOffscreenContext();
    if (offscreen == nullptr)
        return;
    const graphics::NativeGraphicsContextScope scope(manager, offscreen);
    if (!scope.isMadeCurrent())
        return;
    if (textureSet == nullptr || textureSet->numSlots != n)
    {
        // The rendering thread's upload manager is serialised by its frame,
        // which this thread is outside of: the textures upload directly on
        // the offscreen context.
        textureSet =
            std::make_unique<MultiPixel2dBufferVector>(graphicsContext, n, mipMapping ? 1 : 0, textureSetOption, true);
        slots.resize(n, -1);
    }
    textureSet->update(std::vector<const graphics::Color2dBuffer*>(planes.begin(), planes.end()));
    const auto free = std::find(slots.begin(), slots.end(), -1);
    if (free == slots.end())
        return;
    const auto s = static_cast<uint64_t>(free - slots.begin());
    slots[s] = frameIndex;
    uploadOrder.push_back(s);
    const std::vector<graphics::Color2dBuffer*> images = textureSet->getColor2dBuffers(s);
    for (size_t j = 0; j < images.size() && j < planes.size(); ++j)
    {
        if (images[j] == nullptr || planes[j] == nullptr)
            continue;
        planes[j]->copyTo(*images[j], false);
        images[j]->setName(planes[j]->getName(), true);
    }
    textureSet->upload(s);
    waitForUploads(offscreen->getGLFunctions());
}

VideoStreamBuffer::PixelBuffers VideoStreamBuffer::getFrame(int64_t frameIndex) const
{
    const juce::ScopedLock guard(lock);
    if (textureSet == nullptr)
        return {};
    const auto it = std::find(slots.begin(), slots.end(), frameIndex);
    if (it == slots.end())
        return {};
    return textureSet->getPixel2dBuffers(static_cast<uint64_t>(it - slots.begin()));
}

VideoStreamBuffer::PixelBuffers VideoStreamBuffer::findNearestFrame(int64_t wanted, int64_t& found, bool allowBefore,
                                                                    bool allowAfterNext) const
{
    const juce::ScopedLock guard(lock);
    if (textureSet == nullptr)
        return {};
    int64_t best = -1;
    int32_t bestDistance = 0;
    for (size_t s = 0; s < slots.size(); ++s)
    {
        if (slots[s] == -1)
            continue;
        const auto d = static_cast<int32_t>(slots[s] - wanted);
        if (d == 0)
        {
            found = slots[s];
            return textureSet->getPixel2dBuffers(s);
        }
        const bool candidate = d == 1 || (d > 1 && allowAfterNext) || (d < 0 && allowBefore);
        if (candidate && (best == -1 || std::abs(d) < bestDistance))
        {
            best = static_cast<int64_t>(s);
            bestDistance = std::abs(d);
        }
    }
    if (best != -1 && bestDistance <= farthestNearFrame)
    {
        found = slots[static_cast<size_t>(best)];
        return textureSet->getPixel2dBuffers(static_cast<uint64_t>(best));
    }
    found = -1;
    return {};
}

void VideoStreamBuffer::getFramePair(int64_t a, int64_t b, PixelBuffers& first, PixelBuffers& second, int64_t& foundA,
                                     int64_t& foundB) const
{
    const juce::ScopedLock guard(lock);
    const bool heldA = std::find(slots.begin(), slots.end(), a) != slots.end();
    const bool heldB = std::find(slots.begin(), slots.end(), b) != slots.end();
    if (heldA && heldB && textureSet != nullptr)
    {
        first = getFrame(a);
        second = getFrame(b);
        foundA = a;
        foundB = b;
        return;
    }
    const bool forward = direction == 1;
    foundA = -1;
    foundB = -1;
    first = findNearestFrame(a, foundA, !forward, forward);
    second = findNearestFrame(b, foundB, forward, !forward);
    if (foundA == -1)
    {
        first = second;
        foundA = foundB;
    }
    if (foundA != -1 && foundA == foundB)
    {
        foundB = -1;
        second.clear();
    }
    if (foundA == -1)
        first = findNearestFrame(a, foundA, true, true);
}

void VideoStreamBuffer::getOldestAndNewestSlots(int64_t& minSlot, int64_t& minFrame, int64_t& maxSlot,
                                                int64_t& maxFrame) const
{
    const juce::ScopedLock guard(lock);
    minSlot = -1;
    maxSlot = -1;
    minFrame = -1;
    maxFrame = 0;
    for (size_t s = 0; s < slots.size(); ++s)
    {
        const int64_t f = slots[s];
        if (f == -1)
            continue;
        if (minSlot == -1 || f < minFrame)
        {
            minSlot = static_cast<int64_t>(s);
            minFrame = f;
        }
        if (maxSlot == -1 || f > maxFrame)
        {
            maxSlot = static_cast<int64_t>(s);
            maxFrame = f;
        }
    }
}
} // namespace kavel
