#pragma once

#include <qix/Library.h>

namespace graphics
{
// The graphics library's registry: the sub-registries "Type" and "Buffer", in
// that order, removed in the reverse order.
class GraphicsLibrary : public qix::Library
{
public:
    GraphicsLibrary();
    ~GraphicsLibrary() override;
    juce::String getName() const override { return "Graphics"; }
};

qix::Library* createGraphicsLibrary();
} // namespace graphics
