#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the encoders that render into image files; its classes join it as they are
// built.
class LayerRenderToFilesEncoderLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "RenderToFilesEncoder"; }
};

qix::Library* createLayerRenderToFilesEncoderLibrary();
} // namespace kavel
