#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the image and look-up table file formats
// and of the colour buffers they read.
class LayerFileFormatLibrary : public qix::Library
{
public:
    LayerFileFormatLibrary();
    ~LayerFileFormatLibrary() override;

    juce::String getName() const override { return "FileFormat"; }
};

qix::Library* createLayerFileFormatLibrary();
} // namespace kavel
