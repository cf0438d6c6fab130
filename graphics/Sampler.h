#pragma once

#include <graphics/PixelBuffer.h>
#include <graphics/SamplingParameters.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace graphics
{
// What a shader's sampler uniform is given: a texture and how to sample it.
// The sampler never owns its texture; once the texture goes, it samples none.
class SamplerPixelBuffer : public qix::Object
{
public:
    SamplingParameters samplingParameters;

    // The texture, or none.
    virtual PixelBuffer* getPixelBuffer() const = 0;

    QIX_CLASS(SamplerPixelBuffer, Object, .abstract = true, .members = {{QIX_MEMBER(samplingParameters)}})
};

// A sampler of one kind of texture. Each kind declares its pointer itself,
// under the name "pixelBuffer", so that the declared class names the kind.
template <class Texture>
class Sampler : public SamplerPixelBuffer
{
public:
    qix::WeakPointer<Texture> pixelBuffer;

    Texture* getPixelBuffer() const override { return pixelBuffer.get(); }
    void setPixelBuffer(Texture* texture, bool notify = true) { pixelBuffer.set(texture, notify); }

protected:
    // The member as a member of the declaring class, for its declaration.
    template <class Declaring>
    static constexpr qix::WeakPointer<Texture> Declaring::*pixelBufferOf()
    {
        return &Declaring::pixelBuffer;
    }
};

class Sampler1d : public Sampler<Pixel1dBuffer>
{
    QIX_CLASS(Sampler1d, SamplerPixelBuffer, .members = {{.name = "pixelBuffer", .member = pixelBufferOf<Sampler1d>()}})
};

class Sampler2d : public Sampler<Pixel2dBuffer>
{
    QIX_CLASS(Sampler2d, SamplerPixelBuffer, .members = {{.name = "pixelBuffer", .member = pixelBufferOf<Sampler2d>()}})
};

class SamplerRectangle : public Sampler<PixelRectangleBuffer>
{
    QIX_CLASS(SamplerRectangle, SamplerPixelBuffer,
              .members = {{.name = "pixelBuffer", .member = pixelBufferOf<SamplerRectangle>()}})
};

class Sampler3d : public Sampler<Pixel3dBuffer>
{
    QIX_CLASS(Sampler3d, SamplerPixelBuffer, .members = {{.name = "pixelBuffer", .member = pixelBufferOf<Sampler3d>()}})
};

class SamplerCube : public Sampler<PixelCubeMapBuffer>
{
    QIX_CLASS(SamplerCube, SamplerPixelBuffer,
              .members = {{.name = "pixelBuffer", .member = pixelBufferOf<SamplerCube>()}})
};

class Sampler2dArray : public Sampler<Pixel2dBufferArray>
{
    QIX_CLASS(Sampler2dArray, SamplerPixelBuffer,
              .members = {{.name = "pixelBuffer", .member = pixelBufferOf<Sampler2dArray>()}})
};

// The sampler class a uniform of the GLSL sampler type takes (sampler2D and
// sampler2DShadow both take Sampler2d, and so on); none for other types.
qix::Class* findSamplerClassForGlslType(const juce::String& glslType);

// The texture target a sampler binds its texture to (GL_TEXTURE_2D for a
// Sampler2d, and so on).
uint32_t getSamplerTextureTarget(const SamplerPixelBuffer& sampler);
} // namespace graphics
