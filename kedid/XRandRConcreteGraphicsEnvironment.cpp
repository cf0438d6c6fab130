#include <kedid/XRandRConcreteGraphicsEnvironment.h>

#include <kedid/Text.h>

#include <algorithm>

namespace kedid
{
XRandRConcreteGraphicsEnvironment::XRandRConcreteGraphicsEnvironment()
    : XRandRConcreteGraphicsEnvironment(platform::readDisplayCards, platform::readVideoMemoryFile)
{
}

XRandRConcreteGraphicsEnvironment::XRandRConcreteGraphicsEnvironment(RecordReader recordReader_,
                                                                     UsedMemoryReader usedMemoryReader_)
    : recordReader(std::move(recordReader_)), usedMemoryReader(std::move(usedMemoryReader_))
{
}

XRandRConcreteGraphicsEnvironment::~XRandRConcreteGraphicsEnvironment() = default;

bool XRandRConcreteGraphicsEnvironment::initialize(juce::String&)
{
    std::vector<platform::DisplayCardRecord> records;
    std::string platformError;
    cards.clear();
    if (!recordReader || !recordReader(records, platformError))
        return false;
    for (const auto& record : records)
        cards.push_back(std::make_unique<XRandRGraphicsCard>(record, static_cast<int>(cards.size()), usedMemoryReader));
    initialized = true;
    return true;
}

bool XRandRConcreteGraphicsEnvironment::deinitialize()
{
    cards.clear();
    const bool wasInitialized = initialized;
    initialized = false;
    return wasInitialized;
}

GraphicsCard* XRandRConcreteGraphicsEnvironment::getGraphicsCard(size_t index)
{
    return index < cards.size() ? cards[index].get() : nullptr;
}

XRandRGraphicsCard::XRandRGraphicsCard(const platform::DisplayCardRecord& record, int index_,
                                       XRandRConcreteGraphicsEnvironment::UsedMemoryReader usedMemoryReader_)
    : name(textFromField(record.name.data(), record.name.size())),
      index(index_),
      videoMemory(record.videoMemory),
      usedVideoMemoryFile(record.usedVideoMemoryFile),
      usedMemoryReader(std::move(usedMemoryReader_))
{
    for (const auto& output : record.outputs)
        outputs.push_back(std::make_unique<XRandRDeviceOutput>(output, static_cast<int>(outputs.size())));
}

XRandRGraphicsCard::~XRandRGraphicsCard() = default;

juce::String& XRandRGraphicsCard::getName(juce::String& out)
{
    out = name;
    return out;
}

DeviceOutput* XRandRGraphicsCard::getOutput(size_t outputIndex)
{
    return outputIndex < outputs.size() ? outputs[outputIndex].get() : nullptr;
}

uint64_t XRandRGraphicsCard::getUsedVideoMemory()
{
    // Asked at the start of every frame: one small sysfs read, or nothing.
    if (usedVideoMemoryFile.empty() || !usedMemoryReader)
        return 0;
    return std::min(usedMemoryReader(usedVideoMemoryFile), videoMemory);
}

XRandRDeviceOutput::XRandRDeviceOutput(const platform::DisplayOutputRecord& record, int index_)
    : name(textFromField(record.name.data(), record.name.size())),
      index(index_),
      plugged(record.connected && record.hasCrtc),
      position{record.x, record.y},
      resolution{record.width, record.height}
{
}

juce::String& XRandRDeviceOutput::getName(juce::String& out)
{
    out = name;
    return out;
}
} // namespace kedid
