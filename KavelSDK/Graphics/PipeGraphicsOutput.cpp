#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

#include <map>
#include <mutex>
#include <utility>

namespace kavel
{
namespace
{
// Exits a lock entered before it, when it goes.
struct EnteredLock
{
    juce::CriticalSection& lock;
    ~EnteredLock() { lock.exit(); }
};

// The pictures of every pipe output of the process, by (uid, slot).
class SharedImageRegistry
{
public:
    static SharedImageRegistry& getInstance()
    {
        static SharedImageRegistry registry;
        return registry;
    }

    std::shared_ptr<PipeGraphicsOutput::SharedImage> acquire(uint64_t uid, uint64_t slot)
    {
        const std::lock_guard<std::mutex> guard(lock);
        std::shared_ptr<PipeGraphicsOutput::SharedImage>& entry = images[{uid, slot}];
        if (!entry)
            entry = std::make_shared<PipeGraphicsOutput::SharedImage>();
        return entry;
    }

    // Removes the entries that only the registry references. The images go
    // after the lock is released.
    void purge()
    {
        std::vector<std::shared_ptr<PipeGraphicsOutput::SharedImage>> unused;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (auto i = images.begin(); i != images.end();)
            {
                if (i->second.use_count() == 1)
                {
                    unused.push_back(std::move(i->second));
                    i = images.erase(i);
                }
                else
                    ++i;
            }
        }
    }

    size_t size()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return images.size();
    }

private:
    std::mutex lock;
    std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<PipeGraphicsOutput::SharedImage>> images;
};
} // namespace

PipeGraphicsOutput::~PipeGraphicsOutput()
{
    {
        const std::lock_guard<std::mutex> guard(sharedImagesLock);
        for (auto& image : sharedImages)
            image.reset();
    }
    SharedImageRegistry::getInstance().purge();
}

std::pair<int32_t, int32_t> PipeGraphicsOutput::getSize() const
{
    return {static_cast<int32_t>(bounds.size.width.getValue()), static_cast<int32_t>(bounds.size.height.getValue())};
}

PipeGraphicsOutput::SharedImage& PipeGraphicsOutput::getSharedImage(size_t slot)
{
    jassert(slot < sharedImages.size());
    const std::lock_guard<std::mutex> guard(sharedImagesLock);
    std::shared_ptr<SharedImage>& image = sharedImages[slot & 1];
    if (!image)
        image = SharedImageRegistry::getInstance().acquire(getUid(), slot & 1);
    return *image;
}

PipeGraphicsOutput::SharedImage& PipeGraphicsOutput::enterPublishedSlot()
{
    // A slot refilled but not yet published holds a newer picture than the
    // published one: shown now, the next read would go back a frame. Once
    // the slot is still the published one under its lock, the writer cannot
    // refill it before it has published the other one.
    for (;;)
    {
        const size_t slot = publishedSharedImageSlot.load();
        SharedImage& shared = getSharedImage(slot);
        shared.lock.enter();
        if (publishedSharedImageSlot.load() == slot)
            return shared;
        shared.lock.exit();
    }
}

int32_t PipeGraphicsOutput::drawSharedImage(juce::Graphics& g, int x, int y)
{
    SharedImage& shared = enterPublishedSlot();
    const EnteredLock held{shared.lock};
    if (shared.image.isValid())
        g.drawImageAt(shared.image, x, y, false);
    return shared.serialNumber;
}

int32_t PipeGraphicsOutput::getSharedImageSerial()
{
    SharedImage& shared = enterPublishedSlot();
    const EnteredLock held{shared.lock};
    return shared.serialNumber;
}

bool PipeGraphicsOutput::publishToCurrentSlot(const std::function<void(SharedImage& image, size_t slot)>& write)
{
    const size_t slot = currentSharedImageSlot.load();
    SharedImage& shared = getSharedImage(slot);
    if (!shared.lock.tryEnter())
        return false;
    write(shared, slot);
    shared.lock.exit();
    currentSharedImageSlot.store(publishedSharedImageSlot.load());
    publishedSharedImageSlot.store(slot);
    return true;
}

size_t PipeGraphicsOutput::getNumRegisteredSharedImages()
{
    return SharedImageRegistry::getInstance().size();
}
} // namespace kavel
