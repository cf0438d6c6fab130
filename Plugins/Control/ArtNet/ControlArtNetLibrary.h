#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the Art-Net declarations; its classes join it as they are
// built.
class ControlArtNetLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "ArtNet"; }
};

qix::Library* createControlArtNetLibrary();
} // namespace kavel
