#pragma once

#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// A picture of an image, from a file or held by the document.
class ImageLayerGenerator : public ExternalImageLayerGenerator
{
public:
    QIX_CLASS(ImageLayerGenerator, ExternalImageLayerGenerator, .abstract = true)
};

// The picture of an image file; shows nothing until it reads its file.
class ReferencedImageLayerGenerator : public ImageLayerGenerator
{
public:
    Texture* getSourceTexture() override { return nullptr; }

    QIX_CLASS(ReferencedImageLayerGenerator, ImageLayerGenerator,
              .attributes = {{"friendlyName", "\"Image File\""}, {"mainValue", "\"file\""}})
};

// The picture of an image the document holds; shows nothing until it holds one.
class OwnedImageLayerGenerator : public ImageLayerGenerator
{
public:
    Texture* getSourceTexture() override { return nullptr; }

    QIX_CLASS(OwnedImageLayerGenerator, ImageLayerGenerator,
              .attributes = {{"friendlyName", "\"Owned Image\""}, {"creatableInteractively", "False"}})
};
} // namespace kavel
