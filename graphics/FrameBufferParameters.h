#pragma once

#include <graphics/GraphicsEnumerations.h>
#include <graphics/MultiSamplingQuality.h>
#include <graphics/PixelFormat.h>

#include <qix/Integer.h>
#include <qix/Number.h>
#include <qix/ObjectOwnedVector.h>

namespace graphics
{
// Conversions between pixel formats and the members of render targets;
// values outside a table take its fallback row.
int64_t toPixelColorSpace(int64_t pixelComponents);
int64_t toPixelComponents(int64_t pixelColorSpace);
int64_t toPixelType(int64_t bufferComponentType);
int64_t toDepthPixelType(int64_t bufferComponentType);
int64_t toBufferComponentType(const PixelType& pixelType);
int64_t toBufferComponentType(const DepthPixelType& depthPixelType);

// One render target of a frame buffer request.
class RenderTargetParameters : public qix::Object
{
public:
    RenderTargetType targetType;
    // Rows bottom to top (pixel-format flag bit 2).
    qix::Boolean bottomToTop{true};
    // The face rendered to, for cube-map targets.
    CubeFace face;

    // The pixel format of the target's storage.
    virtual PixelFormat getPixelFormat() const = 0;

    // Member by member in index order, except the face: a cube-map request
    // equals the same request for another face, so one frame buffer serves
    // all six.
    bool equals(const qix::Object& other) const override;

protected:
    RenderTargetParameters(int64_t targetTypeValue, bool bottomToTopValue, int64_t faceValue);

    QIX_CLASS(RenderTargetParameters, qix::Object,
              .members = {{QIX_MEMBER(targetType)},
                          {QIX_MEMBER(bottomToTop), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(face)}})
};

class ColorRenderTargetParameters : public RenderTargetParameters
{
public:
    ColorRenderTargetParameters();
    ColorRenderTargetParameters(int64_t targetType, bool bottomToTop, int64_t face, int64_t components,
                                int64_t pixelType, bool premultipliedAlpha);

    PixelComponents components;
    PixelType type;
    // Colours premultiplied by alpha (pixel-format flag bit 0).
    qix::Boolean premultipliedAlpha{true};

    PixelFormat getPixelFormat() const override;

    QIX_CLASS(ColorRenderTargetParameters, RenderTargetParameters,
              .members = {{QIX_MEMBER(components)},
                          {QIX_MEMBER(type)},
                          {QIX_MEMBER(premultipliedAlpha), .attributes = {{"default", "True"}}}})
};

class DepthRenderTargetParameters : public RenderTargetParameters
{
public:
    DepthRenderTargetParameters();
    DepthRenderTargetParameters(int64_t targetType, bool bottomToTop, int64_t face, int64_t depthPixelType);

    DepthPixelType type{DepthPixelType::clamped24Bits};

    PixelFormat getPixelFormat() const override;

    QIX_CLASS(DepthRenderTargetParameters, RenderTargetParameters,
              .members = {{QIX_MEMBER(type), .attributes = {{"default", "\"clamped24Bits\""}}}})
};

// The request for a frame buffer: size, samples, mipmaps and its render
// targets in attachment order. Requests compare member by member, the
// target lists element by element.
class FrameBufferParameters : public qix::Object
{
public:
    FrameBufferParameters(int width = 1920, int height = 1080, int multiSampling = 1, bool enableMipMapping = false);

    qix::PositiveInteger width;
    qix::PositiveInteger height;
    MultiSamplingQuality multiSampling;
    qix::Boolean enableMipMapping;
    qix::OwnedVector<RenderTargetParameters> renderTargets;

    ColorRenderTargetParameters* addColorRenderTarget(int64_t targetType, int64_t components, int64_t pixelType,
                                                      bool premultipliedAlpha, bool bottomToTop, int64_t face);
    DepthRenderTargetParameters* addDepthRenderTarget(int64_t targetType, int64_t depthPixelType, bool bottomToTop,
                                                      int64_t face);
    // The target that stores the pixel format; sub-sampling, compression,
    // the channel order and the other flag bits are dropped.
    RenderTargetParameters* addRenderTarget(int64_t targetType, const PixelFormat& format, int64_t face);

    bool hasDepthRenderTarget() const;
    bool isDepthOnly() const;

    QIX_CLASS(FrameBufferParameters, qix::Object,
              .members = {{QIX_MEMBER(width), .attributes = {{"default", "1920"}}},
                          {QIX_MEMBER(height), .attributes = {{"default", "1080"}}},
                          {QIX_MEMBER(multiSampling), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(enableMipMapping)},
                          {QIX_MEMBER(renderTargets)}})
};
} // namespace graphics
