#include <Plugins/Layer/Generator/ImageLayerGenerators.h>

#include <KavelSDK/File/DataFile.h>

#include <graphics/GraphicsContext.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
// Added to the change count of a generator without an image.
constexpr uint64_t changeCountWithoutImage = 1664;
} // namespace

// --- ImageLayerGenerator -------------------------------------------------------------------------------

ImageLayerGenerator::ImageLayerGenerator() = default;

ImageLayerGenerator::~ImageLayerGenerator()
{
    texture.setPixelBuffer(nullptr);
    gpuImage = nullptr;
}

void ImageLayerGenerator::updateSourceResolution()
{
    if (const graphics::Color2dBuffer* image = getImage())
        setSourceResolution(image->getWidth(), image->getHeight());
}

qix::Ref<graphics::Pixel2dBuffer> ImageLayerGenerator::createPixelBuffer(graphics::GraphicsContext& context,
                                                                         graphics::Color2dBuffer& image,
                                                                         bool withMipMaps)
{
    return context.createColorPixel2dBuffer(&image, withMipMaps);
}

void ImageLayerGenerator::uploadImage()
{
    graphics::Color2dBuffer* image = getImage();
    // An image without pixels (a stored one that failed its load) is none.
    if (image == nullptr || image->isEmpty())
        return;
    updateSourceResolution();
    if (texture.sampler.getPixelBuffer() != nullptr)
        return;
    graphics::GraphicsContext* context = getGraphicsContext();
    if (context == nullptr)
        return;
    qix::Ref<graphics::Pixel2dBuffer> made = createPixelBuffer(*context, *image, enableMipMapping.getValue());
    if (gpuImage.get() != nullptr && gpuImage.get() != made.get())
        context->releasePixel2dBuffer(gpuImage.get());
    gpuImage = made;
    if (!samplingParameters.equals(texture.sampler.samplingParameters))
        samplingParameters.copyTo(texture.sampler.samplingParameters);
    texture.setPixelBuffer(gpuImage.get());
}

void ImageLayerGenerator::releaseImage()
{
    if (gpuImage.get() != nullptr)
    {
        if (graphics::GraphicsContext* context = getGraphicsContext())
            context->releasePixel2dBuffer(gpuImage.get());
        gpuImage = nullptr;
    }
    texture.setPixelBuffer(nullptr);
}

Texture* ImageLayerGenerator::getSourceTexture()
{
    graphics::Pixel2dBuffer* buffer = texture.sampler.getPixelBuffer();
    if (buffer == nullptr)
        return nullptr;
    updateAlphaFromFormat(buffer->getPixelFormat());
    if (alphaLayer.getValue())
        if (const AlphaInterpreter* interpreter = getAlphaInterpreter())
        {
            const AlphaInterpreter* held = texture.alphaInterpreter.get();
            if (held == nullptr || held->getClass() != interpreter->getClass() || !held->isEqual(*interpreter))
                texture.alphaInterpreter.set(dynamic_cast<AlphaInterpreter*>(interpreter->clone()), true);
        }
    // The parameters of a copy made from a state reach its sampler here.
    if (!samplingParameters.equals(texture.sampler.samplingParameters))
        samplingParameters.copyTo(texture.sampler.samplingParameters);
    return &texture;
}

uint64_t ImageLayerGenerator::getChangeCount() const
{
    uint64_t count = ExternalImageLayerGenerator::getChangeCount();
    if (const graphics::Color2dBuffer* image = getImage())
        count += static_cast<uint64_t>(reinterpret_cast<uintptr_t>(image)) + image->getNumChanges();
    else
        count += changeCountWithoutImage;
    return count;
}

bool ImageLayerGenerator::onPreload()
{
    if (!ExternalImageLayerGenerator::onPreload())
        return false;
    uploadImage();
    return true;
}

void ImageLayerGenerator::onUnload()
{
    releaseImage();
    ExternalImageLayerGenerator::onUnload();
}

void ImageLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // The OpenGL pixel buffers have no mip-map switch of their own: a new
    // `enableMipMapping` takes effect at the next upload.
    if (variable == &samplingParameters)
        samplingParameters.copyTo(texture.sampler.samplingParameters);
    ExternalImageLayerGenerator::variableChanged(variable, origin);
}

// --- OwnedImageLayerGenerator ---------------------------------------------------------------------------

OwnedImageLayerGenerator::OwnedImageLayerGenerator()
{
    // Not declared: owned here so that its changes reach the generator.
    image.setOwner(this);
}

void OwnedImageLayerGenerator::setImage(graphics::OwnedColor2dBuffer* buffer)
{
    image.set(buffer, true);
    if (buffer != nullptr)
    {
        buffer->setName(Element::getObjectPath(this, -1), true);
        setSourceResolution(buffer->getWidth(), buffer->getHeight());
        updateAlphaFromFormat(buffer->getPixelFormat());
    }
    if (isActive())
    {
        releaseImage();
        uploadImage();
    }
}

void OwnedImageLayerGenerator::save(qix::ObjectExporter& exporter) const
{
    ImageLayerGenerator::save(exporter);
    if (const graphics::OwnedColor2dBuffer* buffer = image.get())
        exporter.exportVariable("color2dBuffer", *buffer);
}

bool OwnedImageLayerGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "color2dBuffer" && name != "color2DBuffer")
        return ImageLayerGenerator::loadVariable(importer, name);
    auto* buffer = new graphics::OwnedColor2dBuffer();
    const bool loaded = importer.importVariable(name, *buffer);
    setImage(buffer);
    return loaded;
}

// --- ReferencedImageLayerGenerator -----------------------------------------------------------------------

void ReferencedImageLayerGenerator::updateSourceResolution()
{
    if (const graphics::Color2dBuffer* image = loadedContent.get())
    {
        setSourceResolution(image->getWidth(), image->getHeight());
        updateAlphaFromFormat(image->getPixelFormat());
        return;
    }
    if (const auto* imageFile = dynamic_cast<const ImageFile*>(file.getTarget(false)))
    {
        const int width = imageFile->resolution.width.getValue();
        const int height = imageFile->resolution.height.getValue();
        if (width != 0 && height != 0)
        {
            setSourceResolution(width, height);
            updateAlphaFromFormat(imageFile->pixelFormat);
        }
    }
}

void ReferencedImageLayerGenerator::onContentChanged()
{
    if (isLoaded())
    {
        releaseImage();
        uploadImage();
    }
    const graphics::Color2dBuffer* image = loadedContent.get();
    auto* imageFile = dynamic_cast<ImageFile*>(file.getTarget(false));
    if (image == nullptr || imageFile == nullptr)
        return;
    // Remembered for the next time, without an undo step.
    const qix::ScopedVolatileTransaction transaction(imageFile);
    imageFile->resolution.width.setValue(image->getWidth(), true);
    imageFile->resolution.height.setValue(image->getHeight(), true);
    if (!imageFile->pixelFormat.equals(image->getPixelFormat()))
        imageFile->pixelFormat.assign(image->getPixelFormat());
}

void ReferencedImageLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &file)
        updateSourceResolution();
    ImageFileLoaderElement::variableChanged(variable, origin);
}

bool ReferencedImageLayerGenerator::checkValidity(qix::SuccessStatus& result)
{
    if (!ImageFileLoaderElement::checkValidity(result))
        return false;
    if (isActive() && loadedContent.get() != nullptr && texture.sampler.getPixelBuffer() == nullptr)
    {
        result.setWarning("Could not upload " + file.path.getValue() + " to GPU");
        return false;
    }
    return true;
}
} // namespace kavel
