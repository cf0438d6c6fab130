#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/GraphicsContext.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/PixelBuffer.h>

namespace kavel
{
namespace
{
// The steps both sampler textures take for a new buffer.
template <class SamplerTexture, class Buffer>
void adoptSamplerTexturePixelBuffer(SamplerTexture& texture, Buffer* pixelBuffer)
{
    if (pixelBuffer != nullptr)
    {
        const graphics::PixelFormat& format = pixelBuffer->getPixelFormat();
        texture.bottomToTop.setValue(format.isBottomToTop(), true);
        setAlphaInterpreterForPixelFormat(texture.alphaInterpreter, format);
        texture.resolution.width.setValue(pixelBuffer->getWidth(), true);
        texture.resolution.height.setValue(pixelBuffer->getHeight(), true);
    }
    texture.sampler.setPixelBuffer(pixelBuffer, true);
}
} // namespace

// --- Sampler2dTexture ----------------------------------------------------------------------------------

void Sampler2dTexture::setPixelBuffer(graphics::Pixel2dBuffer* pixelBuffer)
{
    adoptSamplerTexturePixelBuffer(*this, pixelBuffer);
}

void Sampler2dTexture::addHelper(Element& element)
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->addHelper(element);
    else
        addOwnHelper(element);
}

void Sampler2dTexture::addHelpersFrom(HelpersHost* other)
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->addHelpersFrom(other);
    else
        addOwnHelpersFrom(other);
}

void Sampler2dTexture::clearHelpers()
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->clearHelpers();
    else
        clearOwnHelpers();
}

const std::vector<HelperRecord>& Sampler2dTexture::getHelpers() const
{
    return redirectedHelpersHost != nullptr ? redirectedHelpersHost->getHelpers() : getOwnHelpers();
}

void Sampler2dTexture::copyTo(qix::Object& target) const
{
    LeafTexture::copyTo(target);
    if (auto* copy = dynamic_cast<Sampler2dTexture*>(&target))
        copy->redirectedHelpersHost = redirectedHelpersHost;
}

bool Sampler2dTexture::collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const
{
    reads.push_back(this);
    return true;
}

// --- SamplerRectangleTexture ---------------------------------------------------------------------------

void SamplerRectangleTexture::setPixelBuffer(graphics::PixelRectangleBuffer* pixelBuffer)
{
    adoptSamplerTexturePixelBuffer(*this, pixelBuffer);
}

void SamplerRectangleTexture::addHelper(Element& element)
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->addHelper(element);
    else
        addOwnHelper(element);
}

void SamplerRectangleTexture::addHelpersFrom(HelpersHost* other)
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->addHelpersFrom(other);
    else
        addOwnHelpersFrom(other);
}

void SamplerRectangleTexture::clearHelpers()
{
    if (redirectedHelpersHost != nullptr)
        redirectedHelpersHost->clearHelpers();
    else
        clearOwnHelpers();
}

const std::vector<HelperRecord>& SamplerRectangleTexture::getHelpers() const
{
    return redirectedHelpersHost != nullptr ? redirectedHelpersHost->getHelpers() : getOwnHelpers();
}

void SamplerRectangleTexture::copyTo(qix::Object& target) const
{
    LeafTexture::copyTo(target);
    if (auto* copy = dynamic_cast<SamplerRectangleTexture*>(&target))
        copy->redirectedHelpersHost = redirectedHelpersHost;
}

// --- OwnedImageTexture ---------------------------------------------------------------------------------

OwnedImageTexture::OwnedImageTexture() = default;

OwnedImageTexture::~OwnedImageTexture()
{
    releaseImage();
}

void OwnedImageTexture::setImage(graphics::GraphicsContext& context, const juce::Image& newImage)
{
    // The old buffer is let go before the image it was uploaded from.
    std::unique_ptr<graphics::JuceImageColor2dBuffer> made(graphics::JuceImageColor2dBuffer::create(newImage));
    qix::Ref<graphics::Pixel2dBuffer> uploaded = context.createColorPixel2dBuffer(made.get(), true);
    setPixelBuffer(uploaded.get());
    ownedPixelBuffer = uploaded;
    image = std::move(made);
}

void OwnedImageTexture::releaseImage()
{
    setPixelBuffer(nullptr);
    ownedPixelBuffer = nullptr;
    image.reset();
}

std::pair<int32_t, int32_t> OwnedImageTexture::getImageSize() const
{
    if (image == nullptr)
        return {0, 0};
    return {image->getWidth(), image->getHeight()};
}
} // namespace kavel
