#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the encoders that render into image files:
// the JPEG, PNG and Targa image sequences written through FreeImage, their
// parameters and their output formats.
class LayerRenderToFilesEncoderLibrary : public qix::Library
{
public:
    LayerRenderToFilesEncoderLibrary();
    ~LayerRenderToFilesEncoderLibrary() override;

    juce::String getName() const override { return "RenderToFilesEncoder"; }
};

qix::Library* createLayerRenderToFilesEncoderLibrary();
} // namespace kavel
