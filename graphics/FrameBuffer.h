#pragma once

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/StringObject.h>

namespace graphics
{
class Color2dBuffer;
class FrameBufferParameters;
class Pixel2dBuffer;
class PixelCubeMapBuffer;

// A set of render targets that drawing goes to between bind and unbind.
class FrameBuffer : public qix::NameableObject
{
public:
    FrameBuffer() = default;
    explicit FrameBuffer(const juce::String& initialName) : qix::NameableObject(initialName) {}

    // Who uses the frame buffer, for memory reports; not an owner in the
    // object tree's sense (hence not Object::setOwner).
    qix::ObjectWeakPointer owner;

    void setOwnerObject(qix::Object* object, bool notify = false) { owner.set(object, notify); }

    // Makes the frame buffer the drawing target of the current context and
    // its viewport the frame buffer's size; the previous target and viewport
    // are kept for unbind. False when it has no storage on this context.
    virtual bool bind() = 0;
    // Puts the previous target and viewport back and regenerates the
    // targets' mipmaps when the frame buffer has them.
    virtual void unbind() = 0;

    virtual const FrameBufferParameters& getParameters() const = 0;
    virtual int getNumRenderTargets() const = 0;
    // The texture behind a render target; none for render buffers or other
    // target kinds.
    virtual Pixel2dBuffer* getRenderTargetPixel2dBuffer(int index) const = 0;
    virtual PixelCubeMapBuffer* getRenderTargetPixelCubeMapBuffer(int index) const = 0;

    // Reads a colour render target into a colour buffer of the same size
    // (the read-back format of PixelFormat::createStandard or the target's
    // own); false when the sizes or formats do not match or nothing is bound.
    virtual bool downloadTo(Color2dBuffer& target, int renderTarget = 0) = 0;

    // Copies the colour of a whole render target into the whole area of a
    // render target of another frame buffer with one blit, scaled with
    // filter 0 nearest, any other linear; nothing when either frame buffer
    // has no storage on the current context or lacks that colour target.
    virtual void blitColorTo(int sourceRenderTarget, FrameBuffer& target, int targetRenderTarget, int32_t filter) = 0;
    // Copies the whole depth of this frame buffer into the depth of another
    // of the same size and depth format, with one blit (a multisampled depth
    // is resolved on the way); nothing when either side has no depth target
    // or no storage on the current context, or the sizes differ.
    virtual void blitDepthTo(FrameBuffer& target) { (void)target; }
    // Copies the colour of a whole render target into a level of a pixel
    // buffer of the same size, converted to the buffer's format (a driver
    // compresses into a compressed one); false, copying nothing, when the
    // sizes differ or either side has no storage on the current context.
    virtual bool copyToPixelBuffer(int renderTarget, Pixel2dBuffer& target, int level)
    {
        (void)renderTarget, (void)target, (void)level;
        return false;
    }

    // Draws that follow write only the first colour render target, the
    // others keeping what they hold, until called again with false; for a
    // blend that can feed one colour target only (dual-source blending).
    // Nothing for frame buffers without storage on the current context.
    virtual void drawFirstRenderTargetOnly(bool only) { (void)only; }

    QIX_CLASS(FrameBuffer, qix::NameableObject, .abstract = true, .members = {{QIX_MEMBER(owner)}})
};
} // namespace graphics
