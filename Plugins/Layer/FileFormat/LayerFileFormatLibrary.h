#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the image file formats; its classes join it as they are
// built.
class LayerFileFormatLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "FileFormat"; }
};

qix::Library* createLayerFileFormatLibrary();
} // namespace kavel
