#pragma once

#include <graphics/ColorBuffer.h>

#include <memory>

namespace graphics
{
class GraphicsContext;
class NativeGraphicsContextScope;

// A colour buffer over a JUCE image, which exists only at run time: it holds
// the image and a read-write access to its pixels for its whole life.
class JuceImageColor2dBuffer : public Color2dBuffer
{
public:
    explicit JuceImageColor2dBuffer(const juce::Image& image);
    ~JuceImageColor2dBuffer() override;

    // None for a null image.
    static JuceImageColor2dBuffer* create(const juce::Image& image);

    const juce::Image& getImage() const noexcept { return image; }

    const PixelFormat& getPixelFormat() const override { return format; }
    int getBytesPerPixel() const override;
    int64_t getRowSize() const override;
    int getWidth() const override { return image.getWidth(); }
    int getHeight() const override { return image.getHeight(); }
    const uint8_t* beginRead() const override;
    // Makes the pixels the buffer's own first: an image that shares them with
    // another is duplicated, so that writes never reach the other image.
    uint8_t* beginReadWrite() override;
    uint64_t getStorageSize() const override;

private:
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> pixels;
    PixelFormat format;

    QIX_CLASS(JuceImageColor2dBuffer, Color2dBuffer, .abstract = true)
};

// A JUCE image whose pixels are those of a colour buffer, without a copy. The
// buffer must outlive the image; every pixel access JUCE makes is bracketed by
// the buffer's begin and end operations. A buffer on the graphics card is
// reached through the next offscreen context of the given graphics context,
// current for the access; without one the access gets no pixels.
class Color2dBufferRerefenceImage : public juce::ImagePixelData
{
public:
    Color2dBufferRerefenceImage(Color2dBuffer& buffer, juce::Image::PixelFormat format,
                                GraphicsContext* graphicsContext = nullptr);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    // A reference image cannot be cloned.
    juce::ImagePixelData::Ptr clone() override { return {}; }
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData& data, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    // Ends one pixel access with the operation matching its mode.
    class Color2dBufferReleaser : public juce::Image::BitmapData::BitmapDataReleaser
    {
    public:
        Color2dBufferReleaser(Color2dBuffer& buffer, juce::Image::BitmapData::ReadWriteMode mode,
                              GraphicsContext* graphicsContext);
        ~Color2dBufferReleaser() override;

        uint8_t* getAddress() const noexcept { return address; }

    private:
        Color2dBuffer& buffer;
        const juce::Image::BitmapData::ReadWriteMode mode;
        // Puts back what was current on the thread before, so that an access
        // from the rendering thread leaves its own context current.
        std::unique_ptr<NativeGraphicsContextScope> scope;
        uint8_t* address = nullptr;
    };

    GraphicsContext* getGraphicsContext() const noexcept { return graphicsContext; }

private:
    Color2dBuffer& buffer;
    GraphicsContext* const graphicsContext;
};
} // namespace graphics
