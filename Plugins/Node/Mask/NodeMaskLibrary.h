#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the vertex masks, in a fixed order. Its
// parent finds it by its name when it goes.
class NodeMaskLibrary : public qix::Library
{
public:
    NodeMaskLibrary();
    ~NodeMaskLibrary() override;

    juce::String getName() const override { return "Mask"; }
};

qix::Library* createNodeMaskLibrary();
} // namespace kavel
