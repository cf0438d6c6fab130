#include <graphics/FrameBufferParameters.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using CT = qix::BufferComponentType;
using CS = PixelColorSpace;

namespace
{
TEST(RenderTargetConversions, ComponentsToColorSpace)
{
    const std::pair<int64_t, int64_t> rows[] = {{PixelComponents::color, CS::rgb},
                                                {PixelComponents::colorWithAlpha, CS::rgba},
                                                {PixelComponents::grayscale, CS::grayScale},
                                                {PixelComponents::grayscaleWithAlpha, CS::grayScaleAndAlpha},
                                                {17, CS::rgb},
                                                {-1, CS::rgb}};
    for (const auto& [components, colorSpace] : rows)
        EXPECT_EQ(toPixelColorSpace(components), colorSpace) << components;
}

TEST(RenderTargetConversions, ColorSpaceToComponents)
{
    const std::pair<int64_t, int64_t> rows[] = {
        {CS::grayScale, PixelComponents::grayscale},
        {CS::grayScaleAndAlpha, PixelComponents::grayscaleWithAlpha},
        {CS::rgb, PixelComponents::color},
        {CS::bgr, PixelComponents::color},
        {CS::yuvItu601, PixelComponents::color},
        {CS::yuvItu601FullScale, PixelComponents::color},
        {CS::yuvItu601Scale64, PixelComponents::color},
        {CS::yuvItu709, PixelComponents::color},
        {CS::rgba, PixelComponents::colorWithAlpha},
        {CS::bgra, PixelComponents::colorWithAlpha},
        {CS::argb, PixelComponents::colorWithAlpha},
        {CS::yuvAItu601Scale64, PixelComponents::colorWithAlpha},
        {CS::yCoCg, PixelComponents::colorWithAlpha},
        {CS::depth, PixelComponents::colorWithAlpha},
        {99, PixelComponents::colorWithAlpha},
    };
    for (const auto& [colorSpace, components] : rows)
        EXPECT_EQ(toPixelComponents(colorSpace), components) << colorSpace;
}

TEST(RenderTargetConversions, ComponentTypesAndPixelTypes)
{
    const std::pair<int64_t, int64_t> toPixel[] = {
        {CT::int2_10_10_10, PixelType::clamped10Bits}, {CT::int16, PixelType::clamped16Bits},
        {CT::float16, PixelType::hdr16Bits},           {CT::float32, PixelType::hdr32Bits},
        {CT::int8, PixelType::clamped8Bits},           {CT::uint16, PixelType::clamped8Bits},
        {CT::float64, PixelType::clamped8Bits},        {CT::int24, PixelType::clamped8Bits},
    };
    for (const auto& [componentType, pixelType] : toPixel)
        EXPECT_EQ(toPixelType(componentType), pixelType) << componentType;

    const std::pair<int64_t, int64_t> toComponent[] = {
        {PixelType::clamped8Bits, CT::int8},   {PixelType::clamped10Bits, CT::int2_10_10_10},
        {PixelType::clamped16Bits, CT::int16}, {PixelType::hdr16Bits, CT::float16},
        {PixelType::hdr32Bits, CT::float32},   {42, CT::int8},
    };
    for (const auto& [pixelType, componentType] : toComponent)
        EXPECT_EQ(toBufferComponentType(PixelType(pixelType)), componentType) << pixelType;
}

TEST(RenderTargetConversions, ComponentTypesAndDepthPixelTypes)
{
    const std::pair<int64_t, int64_t> toDepth[] = {
        {CT::int16, DepthPixelType::clamped16Bits}, {CT::int32, DepthPixelType::clamped32Bits},
        {CT::float32, DepthPixelType::hdr32Bits},   {CT::int24, DepthPixelType::clamped24Bits},
        {CT::int8, DepthPixelType::clamped24Bits},  {CT::float16, DepthPixelType::clamped24Bits},
    };
    for (const auto& [componentType, depthType] : toDepth)
        EXPECT_EQ(toDepthPixelType(componentType), depthType) << componentType;

    const std::pair<int64_t, int64_t> toComponent[] = {
        {DepthPixelType::clamped16Bits, CT::int16},
        {DepthPixelType::clamped24Bits, CT::int24},
        {DepthPixelType::clamped32Bits, CT::int32},
        {DepthPixelType::hdr32Bits, CT::float32},
        {-3, CT::int24},
    };
    for (const auto& [depthType, componentType] : toComponent)
        EXPECT_EQ(toBufferComponentType(DepthPixelType(depthType)), componentType) << depthType;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
