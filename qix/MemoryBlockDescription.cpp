#include <qix/MemoryBlockDescription.h>

namespace qix
{
Property::Property(const juce::String& n, const juce::String& v) : name(n), value(v)
{
}

MemoryBlockDescription::MemoryBlockDescription(const juce::String& id, uint64_t size) : MemoryBlockDescription()
{
    identifier.setValue(id, false);
    sizeInBytes.setValue(size, false);
}

MemoryBlockDescription::~MemoryBlockDescription()
{
    clear();
}

void MemoryBlockDescription::addProperty(const juce::String& propertyName, const juce::String& propertyValue)
{
    auto* property = new Property(propertyName, propertyValue);
    property->enableReferenceCounting();
    properties.append(property, true);
}

void MemoryBlockDescription::addChild(MemoryBlockDescription* block)
{
    if (block == nullptr)
        return;
    const uint64_t added = block->sizeInBytes.getValue();
    subBlocks.append(block, true);
    sizeInBytes.setValue(sizeInBytes.getValue() + added, true);
}

MemoryBlockDescription* MemoryBlockDescription::getOrCreateChild(const juce::String& childIdentifier)
{
    for (int i = 0; i < subBlocks.size(); ++i)
        if (MemoryBlockDescription* child = subBlocks[i];
            child != nullptr && child->identifier.getValue() == childIdentifier)
            return child;
    auto* child = new MemoryBlockDescription(childIdentifier, 0);
    child->enableReferenceCounting();
    subBlocks.append(child, true);
    return child;
}

void MemoryBlockDescription::updateSize()
{
    uint64_t sum = 0;
    for (int i = 0; i < subBlocks.size(); ++i)
        if (const MemoryBlockDescription* child = subBlocks[i])
            sum += child->sizeInBytes.getValue();
    sizeInBytes.setValue(sum, true);
}

void MemoryBlockDescription::clear()
{
    subBlocks.clear(true);
    properties.clear(true);
    sizeInBytes.setValue(0, true);
}
} // namespace qix
