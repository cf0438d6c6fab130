#pragma once

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsContextObjectManager.h>

#include <qix/core/Object.h>

#include <memory>
#include <vector>

namespace graphics
{
class GLFrameBuffer;

// The frame-buffer pool: frame buffers handed out and given back many times
// a frame, reused by exact parameter equality, and released when unused for
// more than the configured number of frames or when video memory is short.
class ReusableGraphicsContextObjectManager : public GraphicsContextObjectManager
{
public:
    ReusableGraphicsContextObjectManager(GLGraphicsContext* context, const juce::String& name);
    ~ReusableGraphicsContextObjectManager() override;

    const juce::String& getName() const noexcept { return name; }

    // Never fails: when a frame buffer cannot be made, the dummy frame
    // buffer is answered and message says why.
    qix::Ref<GLFrameBuffer> acquire(const FrameBufferParameters& parameters, juce::String& message);
    // Nothing for null or the dummy.
    void giveBack(const qix::Ref<GLFrameBuffer>& frameBuffer);

    bool releaseUnusedObjects() override;
    void releaseAllObjects() override;
    void describeMemory(qix::MemoryBlockDescription* parent) override;
    int64_t releaseOldestUnusedObject() override;
    int64_t getOldestUnusedObjectFrame() override;
    int64_t getMemorySize() override { return memorySize; }
    void beginFrame(uint64_t frameIndex) override;

    size_t getNumUsed() const noexcept { return usedEntries.size(); }
    size_t getNumUnused() const noexcept { return unusedEntries.size(); }
    GLFrameBuffer* getUnused(size_t index) const;
    GLFrameBuffer* getDummy() const;

private:
    struct Entry
    {
        std::unique_ptr<FrameBufferParameters> parameters;
        qix::Ref<GLFrameBuffer> frameBuffer;
    };

    int64_t releaseUnused(size_t index);
    size_t findOldestUnused() const;

    const juce::String name;
    int64_t memorySize = 0;
    std::vector<Entry> usedEntries;
    std::vector<Entry> unusedEntries;
    qix::Ref<GLFrameBuffer> dummyFrameBuffer;
};
} // namespace graphics
