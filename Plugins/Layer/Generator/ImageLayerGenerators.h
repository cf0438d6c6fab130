#pragma once

#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>
#include <graphics/SamplingParameters.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Number.h>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
// A picture of an image held in memory: the image is uploaded to the
// graphics card as a pixel buffer, shown through a sampler texture, and the
// generator's resolution follows it. Rendering-service thread.
class ImageLayerGenerator : public ExternalImageLayerGenerator
{
public:
    ImageLayerGenerator();
    ~ImageLayerGenerator() override;

    // The texture shown; it samples `gpuImage`.
    Sampler2dTexture texture;
    // Declared by the derived classes: how the texture is sampled, and
    // whether the pixel buffer gets mip-map levels (read at each upload).
    graphics::SamplingParameters samplingParameters;
    qix::Boolean enableMipMapping{true};
    // The pixel buffer made from the image; none while nothing is uploaded.
    qix::Ref<graphics::Pixel2dBuffer> gpuImage;

    // The image shown; none without one.
    virtual graphics::Color2dBuffer* getImage() const = 0;
    virtual void updateSourceResolution();

    // Puts the image on the graphics card unless the texture samples a
    // pixel buffer already.
    void uploadImage();
    // Gives the pixel buffer back and leaves the texture without one.
    void releaseImage();

    Texture* getSourceTexture() override;
    uint64_t getChangeCount() const override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

protected:
    // The pixel buffer made from the image: its only level, with mip-maps
    // when asked. None when the context makes none.
    virtual qix::Ref<graphics::Pixel2dBuffer> createPixelBuffer(graphics::GraphicsContext& context,
                                                                graphics::Color2dBuffer& image, bool withMipMaps);

public:
    QIX_CLASS(ImageLayerGenerator, ExternalImageLayerGenerator, .abstract = true)
};

// The picture of an image the document holds and saves with itself.
class OwnedImageLayerGenerator : public ImageLayerGenerator
{
public:
    OwnedImageLayerGenerator();

    // Not a declared member: saved as the variable "color2dBuffer".
    qix::OwnedPointer<graphics::OwnedColor2dBuffer> image;

    // Takes the buffer (or none), names it after the generator and takes its
    // size and format; an active generator shows it from the next draw.
    void setImage(graphics::OwnedColor2dBuffer* buffer);

    graphics::Color2dBuffer* getImage() const override { return image.get(); }

    void save(qix::ObjectExporter& exporter) const override;
    // Also reads the image, under its name and under the older "color2DBuffer".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(OwnedImageLayerGenerator, ImageLayerGenerator,
              .attributes = {{"friendlyName", "\"Owned Image\""}, {"creatableInteractively", "False"}},
              .members = {{.name = "samplingParameters",
                           .member = static_cast<graphics::SamplingParameters OwnedImageLayerGenerator::*>(
                               &ImageLayerGenerator::samplingParameters),
                           .attributes = {{"advanced", "True"}}},
                          {.name = "enableMipMapping",
                           .member = static_cast<qix::Boolean OwnedImageLayerGenerator::*>(
                               &ImageLayerGenerator::enableMipMapping),
                           .attributes = {{"default", "True"}}}})
};

using ImageFileLoaderElement = FileLoaderElement<ImageLayerGenerator, graphics::Color2dBuffer>;

// The picture of an image file, named by its path: reloaded when the
// reference names another file or the file changes on disk.
class ReferencedImageLayerGenerator : public ImageFileLoaderElement
{
public:
    graphics::Color2dBuffer* getImage() const override { return loadedContent.get(); }
    // From the loaded image, else from the size the image file remembers.
    void updateSourceResolution() override;
    // Uploads the new content, and has the image file remember its size and
    // pixel format.
    void onContentChanged() override;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(
        ReferencedImageLayerGenerator, ImageLayerGenerator,
        .attributes = {{"friendlyName", "\"Image File\""}, {"mainValue", "\"file\""}},
        .members = {
            {.name = "file",
             .member = static_cast<ContentFileReference<graphics::Color2dBuffer> ReferencedImageLayerGenerator::*>(
                 &ImageFileLoaderElement::file),
             .type = "FileReference(Color2dBuffer)"},
            {.name = "samplingParameters",
             .member = static_cast<graphics::SamplingParameters ReferencedImageLayerGenerator::*>(
                 &ImageLayerGenerator::samplingParameters),
             .attributes = {{"advanced", "True"}}},
            {.name = "enableMipMapping",
             .member =
                 static_cast<qix::Boolean ReferencedImageLayerGenerator::*>(&ImageLayerGenerator::enableMipMapping),
             .attributes = {{"default", "True"}, {"advanced", "True"}}}})
};
} // namespace kavel
