#include <graphics/FrameBufferParameters.h>

namespace graphics
{
using CT = qix::BufferComponentType;
using CS = PixelColorSpace;

int64_t toPixelColorSpace(int64_t pixelComponents)
{
    switch (pixelComponents)
    {
        case PixelComponents::colorWithAlpha: return CS::rgba;
        case PixelComponents::grayscale: return CS::grayScale;
        case PixelComponents::grayscaleWithAlpha: return CS::grayScaleAndAlpha;
        default: return CS::rgb;
    }
}

int64_t toPixelComponents(int64_t pixelColorSpace)
{
    switch (pixelColorSpace)
    {
        case CS::grayScale: return PixelComponents::grayscale;
        case CS::grayScaleAndAlpha: return PixelComponents::grayscaleWithAlpha;
        case CS::rgb:
        case CS::bgr:
        case CS::yuvItu601:
        case CS::yuvItu601FullScale:
        case CS::yuvItu601Scale64:
        case CS::yuvItu709: return PixelComponents::color;
        default: return PixelComponents::colorWithAlpha;
    }
}

int64_t toPixelType(int64_t bufferComponentType)
{
    switch (bufferComponentType)
    {
        case CT::int2_10_10_10: return PixelType::clamped10Bits;
        case CT::int16: return PixelType::clamped16Bits;
        case CT::float16: return PixelType::hdr16Bits;
        case CT::float32: return PixelType::hdr32Bits;
        default: return PixelType::clamped8Bits;
    }
}

int64_t toDepthPixelType(int64_t bufferComponentType)
{
    switch (bufferComponentType)
    {
        case CT::int16: return DepthPixelType::clamped16Bits;
        case CT::int32: return DepthPixelType::clamped32Bits;
        case CT::float32: return DepthPixelType::hdr32Bits;
        default: return DepthPixelType::clamped24Bits;
    }
}

int64_t toBufferComponentType(const PixelType& pixelType)
{
    switch (pixelType.getValue())
    {
        case PixelType::clamped10Bits: return CT::int2_10_10_10;
        case PixelType::clamped16Bits: return CT::int16;
        case PixelType::hdr16Bits: return CT::float16;
        case PixelType::hdr32Bits: return CT::float32;
        default: return CT::int8;
    }
}

int64_t toBufferComponentType(const DepthPixelType& depthPixelType)
{
    switch (depthPixelType.getValue())
    {
        case DepthPixelType::clamped16Bits: return CT::int16;
        case DepthPixelType::clamped32Bits: return CT::int32;
        case DepthPixelType::hdr32Bits: return CT::float32;
        default: return CT::int24;
    }
}

RenderTargetParameters::RenderTargetParameters(int64_t targetTypeValue, bool bottomToTopValue, int64_t faceValue)
    : targetType(targetTypeValue), bottomToTop(bottomToTopValue), face(faceValue)
{
}

bool RenderTargetParameters::equals(const qix::Object& other) const
{
    if (&other == this)
        return true;
    if (getClass() != other.getClass())
        return false;
    const int count = getNumVariables();
    for (int i = 0; i < count; ++i)
    {
        const qix::Object* mine = getVariable(i);
        if (mine == &face)
            continue;
        if (!areEqual(mine, other.getVariable(i)))
            return false;
    }
    return true;
}

ColorRenderTargetParameters::ColorRenderTargetParameters()
    : ColorRenderTargetParameters(RenderTargetType::buffer, true, CubeFace::positiveX, PixelComponents::color,
                                  PixelType::clamped8Bits, true)
{
}

ColorRenderTargetParameters::ColorRenderTargetParameters(int64_t targetTypeValue, bool bottomToTopValue,
                                                         int64_t faceValue, int64_t componentsValue,
                                                         int64_t pixelTypeValue, bool premultipliedAlphaValue)
    : RenderTargetParameters(targetTypeValue, bottomToTopValue, faceValue),
      components(componentsValue),
      type(pixelTypeValue),
      premultipliedAlpha(premultipliedAlphaValue)
{
}

PixelFormat ColorRenderTargetParameters::getPixelFormat() const
{
    const int32_t flags = (bottomToTop.getValue() ? PixelFormat::bottomToTopFlag : 0)
                          | (premultipliedAlpha.getValue() ? PixelFormat::premultipliedFlag : 0);
    return PixelFormat(toPixelColorSpace(components.getValue()), flags, PixelSubSampling::none,
                       toBufferComponentType(type), PixelCompression::none);
}

DepthRenderTargetParameters::DepthRenderTargetParameters()
    : DepthRenderTargetParameters(RenderTargetType::buffer, true, CubeFace::positiveX, DepthPixelType::clamped24Bits)
{
}

DepthRenderTargetParameters::DepthRenderTargetParameters(int64_t targetTypeValue, bool bottomToTopValue,
                                                         int64_t faceValue, int64_t depthPixelTypeValue)
    : RenderTargetParameters(targetTypeValue, bottomToTopValue, faceValue), type(depthPixelTypeValue)
{
}

PixelFormat DepthRenderTargetParameters::getPixelFormat() const
{
    return PixelFormat(CS::depth, bottomToTop.getValue() ? PixelFormat::bottomToTopFlag : 0, PixelSubSampling::none,
                       toBufferComponentType(type), PixelCompression::none);
}

FrameBufferParameters::FrameBufferParameters(int widthValue, int heightValue, int multiSamplingValue,
                                             bool enableMipMappingValue)
    : width(widthValue), height(heightValue), enableMipMapping(enableMipMappingValue)
{
    renderTargets.setFlag(PropagateChildrenChanges);
    multiSampling.setValue(multiSamplingValue);
}

ColorRenderTargetParameters* FrameBufferParameters::addColorRenderTarget(int64_t targetType, int64_t components,
                                                                         int64_t pixelType, bool premultipliedAlpha,
                                                                         bool bottomToTop, int64_t face)
{
    auto* target =
        new ColorRenderTargetParameters(targetType, bottomToTop, face, components, pixelType, premultipliedAlpha);
    renderTargets.append(target, true);
    return target;
}

DepthRenderTargetParameters* FrameBufferParameters::addDepthRenderTarget(int64_t targetType, int64_t depthPixelType,
                                                                         bool bottomToTop, int64_t face)
{
    auto* target = new DepthRenderTargetParameters(targetType, bottomToTop, face, depthPixelType);
    renderTargets.append(target, true);
    return target;
}

RenderTargetParameters* FrameBufferParameters::addRenderTarget(int64_t targetType, const PixelFormat& format,
                                                               int64_t face)
{
    const bool bottomToTop = format.isBottomToTop();
    if (format.getColorSpace() == CS::depth)
        return addDepthRenderTarget(targetType, toDepthPixelType(format.getComponentType()), bottomToTop, face);
    return addColorRenderTarget(targetType, toPixelComponents(format.getColorSpace()),
                                toPixelType(format.getComponentType()), format.isPremultiplied(), bottomToTop, face);
}

bool FrameBufferParameters::hasDepthRenderTarget() const
{
    for (int i = 0; i < renderTargets.size(); ++i)
        if (dynamic_cast<const DepthRenderTargetParameters*>(renderTargets.getElement(i)) != nullptr)
            return true;
    return false;
}

bool FrameBufferParameters::isDepthOnly() const
{
    return renderTargets.size() == 1
           && dynamic_cast<const DepthRenderTargetParameters*>(renderTargets.getElement(0)) != nullptr;
}
} // namespace graphics
