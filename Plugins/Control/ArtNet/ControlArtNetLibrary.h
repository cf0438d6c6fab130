#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the Art-Net declarations.
class ControlArtNetLibrary : public qix::Library
{
public:
    ControlArtNetLibrary();
    ~ControlArtNetLibrary() override;

    juce::String getName() const override { return "ArtNet"; }
};

qix::Library* createControlArtNetLibrary();
} // namespace kavel
