#pragma once

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/Sampler2dTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/SamplerRectangleTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/Sampler.h>

#include <qix/values/Number.h>

#include <memory>

namespace juce
{
class Image;
}

namespace graphics
{
class GraphicsContext;
class JuceImageColor2dBuffer;
} // namespace graphics

namespace kavel
{
// A 2D pixel buffer on the graphics card, read as a texture: flipped when its
// rows run bottom to top, its alpha decoded by the interpreter. Its helper
// operations go to another host when one is set (a frame-buffer renderer
// sends the helpers drawn into its output there).
class Sampler2dTexture : public LeafTexture
{
public:
    graphics::Sampler2d sampler;
    qix::Boolean bottomToTop{true};
    qix::OwnedPointer<AlphaInterpreter> alphaInterpreter;

    // Not owned; none at construction.
    HelpersHost* redirectedHelpersHost = nullptr;

    // With a buffer, takes its orientation, the interpreter of its alpha
    // convention and its size; then samples it (or nothing).
    void setPixelBuffer(graphics::Pixel2dBuffer* pixelBuffer);

    void addHelper(Element& element) override;
    void addHelpersFrom(HelpersHost* other) override;
    void clearHelpers() override;
    const std::vector<HelperRecord>& getHelpers() const override;

    void copyTo(qix::Object& target) const override;
    // Itself.
    bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const override;

    QIX_CLASS(Sampler2dTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_Sampler2dTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/Sampler2dTexture.kglsl\""},
                             {"baseLookupCost", "1.5"}},
              .members = {{QIX_MEMBER(sampler)},
                          {QIX_MEMBER(bottomToTop), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(alphaInterpreter)}})
};

// The same over a rectangle pixel buffer, which is addressed in texels.
class SamplerRectangleTexture : public LeafTexture
{
public:
    graphics::SamplerRectangle sampler;
    qix::Boolean bottomToTop{true};
    qix::OwnedPointer<AlphaInterpreter> alphaInterpreter;

    HelpersHost* redirectedHelpersHost = nullptr;

    void setPixelBuffer(graphics::PixelRectangleBuffer* pixelBuffer);

    void addHelper(Element& element) override;
    void addHelpersFrom(HelpersHost* other) override;
    void clearHelpers() override;
    const std::vector<HelperRecord>& getHelpers() const override;

    void copyTo(qix::Object& target) const override;

    QIX_CLASS(SamplerRectangleTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_SamplerRectangleTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/SamplerRectangleTexture.kglsl\""},
                             {"baseLookupCost", "1.5"}},
              .members = {{QIX_MEMBER(sampler)},
                          {QIX_MEMBER(bottomToTop), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(alphaInterpreter)}})
};

// A 2D sampler texture that owns its CPU image and the pixel buffer uploaded
// from it. It has no class of its own: it is saved and compiled as a
// Sampler2dTexture.
class OwnedImageTexture : public Sampler2dTexture
{
public:
    OwnedImageTexture();
    ~OwnedImageTexture() override;

    // Takes the image (a null image leaves no buffer) and samples its upload,
    // with mip-maps.
    void setImage(graphics::GraphicsContext& context, const juce::Image& image);
    // Drops the pixel buffer and the image.
    void releaseImage();
    // The image's size; (0, 0) without an image.
    std::pair<int32_t, int32_t> getImageSize() const;

    const graphics::JuceImageColor2dBuffer* getImage() const noexcept { return image.get(); }
    graphics::Pixel2dBuffer* getOwnedPixelBuffer() const noexcept { return ownedPixelBuffer.get(); }

private:
    std::unique_ptr<graphics::JuceImageColor2dBuffer> image;
    qix::Ref<graphics::Pixel2dBuffer> ownedPixelBuffer;
};
} // namespace kavel
