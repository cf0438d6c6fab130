#pragma once

#include <qix/Class.h>
#include <qix/MemorySize.h>
#include <qix/Object.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/StringObject.h>

namespace qix
{
// A named text that describes a memory block.
class Property : public Object
{
public:
    Property() = default;
    Property(const juce::String& name, const juce::String& value);

    StringObject name, value;

    QIX_CLASS(Property, Object, .members = {{QIX_MEMBER(name)}, {QIX_MEMBER(value)}})
};

// One node of a tree that tells how much memory something uses and of what it
// is made. A block's size is not kept equal to the sum of its sub-blocks:
// addChild adds to it and updateSize recomputes it.
class MemoryBlockDescription : public Object
{
public:
    MemoryBlockDescription() = default;
    MemoryBlockDescription(const juce::String& identifier, uint64_t sizeInBytes);
    ~MemoryBlockDescription() override;

    StringObject identifier;
    MemorySize sizeInBytes;
    OwnedVector<Property> properties;
    OwnedVector<MemoryBlockDescription> subBlocks;

    void addProperty(const juce::String& name, const juce::String& value);
    void addChild(MemoryBlockDescription* block);
    MemoryBlockDescription* getOrCreateChild(const juce::String& childIdentifier);
    // Sum of the direct sub-blocks; deeper levels must be summed first.
    void updateSize();
    void clear();

    QIX_CLASS(MemoryBlockDescription, Object,
              .members = {{QIX_MEMBER(identifier)},
                          {QIX_MEMBER(sizeInBytes)},
                          {QIX_MEMBER(properties)},
                          {QIX_MEMBER(subBlocks)}})
};
} // namespace qix
