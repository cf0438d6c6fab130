#pragma once

// An image generator outside an engine, where no graphics context is found
// for it: the benchmark's context uploads the picture through the
// generator's own pixel buffer making, and releases it again.

#include <graphics/GraphicsContext.h>
#include <graphics/ColorBuffer.h>

namespace layerbench
{
template <class Generator>
class UploadedByTheBench : public Generator
{
public:
    bool uploadPicture(graphics::GraphicsContext& context, graphics::Color2dBuffer& picture)
    {
        this->gpuImage = this->createPixelBuffer(context, picture, this->enableMipMapping.getValue());
        this->texture.setPixelBuffer(this->gpuImage.get());
        return this->gpuImage.get() != nullptr;
    }

    void releaseWith(graphics::GraphicsContext& context)
    {
        this->texture.setPixelBuffer(nullptr);
        if (this->gpuImage.get() != nullptr)
            context.releasePixel2dBuffer(this->gpuImage.get());
        this->gpuImage = nullptr;
    }
};
} // namespace layerbench
