#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the network video outputs; its classes join it as they are
// built.
class ControlNetworkLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Network"; }
};

qix::Library* createControlNetworkLibrary();
} // namespace kavel
