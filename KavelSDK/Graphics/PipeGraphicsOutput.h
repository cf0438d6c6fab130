#pragma once

#include <qix/core/Class.h>

#include <graphics/GraphicsOutput.h>

#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kavel
{
// A graphics output that renders into memory instead of a window and
// publishes each finished picture in one of two shared images. The images
// live in a process-wide registry keyed by the output's uid and slot, so
// every output with that uid, in any object space, sees the same pictures.
// The base never becomes created and renders nothing; its size is that of
// `bounds`.
class PipeGraphicsOutput : public graphics::GraphicsOutput
{
public:
    // One published picture. The writer holds the lock while it replaces
    // the image and the serial number, readers while they draw it.
    struct SharedImage
    {
        juce::CriticalSection lock;
        juce::Image image;
        int32_t serialNumber = 0;
    };

    PipeGraphicsOutput() = default;
    // Lets go of the images, then drops the registry entries no output
    // references any more.
    ~PipeGraphicsOutput() override;

    qix::PixelRectangle bounds;
    qix::Boolean visible;

    std::pair<int32_t, int32_t> getSize() const override;
    bool create(qix::ExecutionContext&) override { return false; }
    void destroy(qix::ExecutionContext&) override {}
    void renderFrame(graphics::GraphicsContext&) override {}

    // The image of slot 0 or 1, fetched from the registry on first use.
    SharedImage& getSharedImage(size_t slot);
    // Draws the read slot's image at (x, y) with its lock held and answers
    // its serial number; a null image draws nothing.
    int32_t drawSharedImage(juce::Graphics& g, int x, int y);
    // The serial number of the read slot's image; 0 before the first picture.
    int32_t getSharedImageSerial();

    size_t getCurrentSharedImageSlot() const noexcept { return currentSharedImageSlot.load(); }
    size_t getPublishedSharedImageSlot() const noexcept { return publishedSharedImageSlot.load(); }

    // The registry's entry count, for the pipe outputs' owners to watch.
    static size_t getNumRegisteredSharedImages();

protected:
    // The writer fills the current slot, then exchanges the two: the reader's
    // slot is never the one being written. Readers on other threads read the
    // published index; the slot's lock decides who uses the image.
    std::atomic<size_t> currentSharedImageSlot{0};
    std::atomic<size_t> publishedSharedImageSlot{1};

    // Writes the next picture into the current slot with the slot's lock
    // held, then exchanges the slots. While a reader holds the slot nothing
    // is written, the slots stay as they are and the answer is false.
    bool publishToCurrentSlot(const std::function<void(SharedImage& image, size_t slot)>& write);

private:
    // The read slot with its lock held, taken only while it is still the
    // published one: the index read may go stale before the lock is taken,
    // once the writer has published the other slot and refilled this one.
    SharedImage& enterPublishedSlot();

    // Readers on other threads fill the cache too.
    std::mutex sharedImagesLock;
    std::array<std::shared_ptr<SharedImage>, 2> sharedImages;

    QIX_CLASS(PipeGraphicsOutput, GraphicsOutput, .members = {{QIX_MEMBER(bounds)}, {QIX_MEMBER(visible)}})
};
} // namespace kavel
