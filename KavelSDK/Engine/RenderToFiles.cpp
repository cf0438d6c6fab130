#include <KavelSDK/Engine/RenderToFiles.h>

#include <atomic>
#include <mutex>

namespace kavel
{
namespace
{
std::atomic<RenderToFilesFormats*> theRenderToFilesFormats{nullptr};
std::mutex renderToFilesFormatsCreationLock;
} // namespace

RenderToFilesFormats& RenderToFilesFormats::getInstance()
{
    if (RenderToFilesFormats* existing = theRenderToFilesFormats.load())
        return *existing;
    const std::lock_guard<std::mutex> guard(renderToFilesFormatsCreationLock);
    if (theRenderToFilesFormats.load() == nullptr)
        theRenderToFilesFormats.store(new RenderToFilesFormats());
    return *theRenderToFilesFormats.load();
}

RenderToFilesFormats* RenderToFilesFormats::getInstanceIfExists()
{
    return theRenderToFilesFormats.load();
}

RenderToFilesFormats::~RenderToFilesFormats()
{
    RenderToFilesFormats* expected = this;
    theRenderToFilesFormats.compare_exchange_strong(expected, nullptr);
}

RenderToFilesFormat* RenderToFilesFormats::get(int index) const
{
    if (index < 0 || index >= getNumInstances())
        return nullptr;
    return dynamic_cast<RenderToFilesFormat*>(AutoDeclaredSingletons::getInstance(index));
}

RenderToFilesFormat* RenderToFilesFormats::findByFriendlyName(const juce::String& friendlyName) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (RenderToFilesFormat* format = get(i); format != nullptr && format->getFriendlyName() == friendlyName)
            return format;
    return nullptr;
}

void RenderToFilesFormatChoice::getChoices(juce::StringArray& choices) const
{
    const RenderToFilesFormats& formats = RenderToFilesFormats::getInstance();
    for (int i = 0; i < formats.getNumInstances(); ++i)
        if (const RenderToFilesFormat* format = formats.get(i))
            choices.add(format->getFriendlyName());
}

RenderToFilesFormat* RenderToFilesFormatChoice::getFormat() const
{
    return RenderToFilesFormats::getInstance().findByFriendlyName(getValue());
}
} // namespace kavel
