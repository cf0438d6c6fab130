#pragma once

#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

#include <graphics/FrameBufferParameters.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>

// The shapes of a blur: which step textures run, in how many passes, with
// which weights and how far apart. A shape draws at the size and pixel type
// of the parameters its modifier hands it.

namespace kavel
{
// The weights of a Gaussian over -1.5 to +1.5 standard deviations, one per
// entry, summing to 1; a single entry is 1.
void fillGaussianKernel(qix::Float32Buffer& kernel);
// Every entry 1 / n.
void fillUniformKernel(qix::Float32Buffer& kernel);

class BlurShape : public Element
{
public:
    // Fills every entry of the kernel, whose length the modifier has set;
    // false when the shape cannot. A Gaussian here.
    virtual bool computeKernel(qix::Float32Buffer& kernel);
    // The source blurred by the shape's passes, drawn at the parameters'
    // size and pixel type; `distance` is the step between samples in texture
    // coordinates. None when a pass draws nothing.
    virtual Texture* applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                               const qix::Float32Buffer& kernel, const glm::vec2& distance) = 0;

    // Prepares a pass: a copy of the kernel, the step and the input, each
    // change told.
    static void configureStepTexture(StepBlurTexture& stepTexture, Texture* input, const qix::Float32Buffer& kernel,
                                     const glm::vec2& step);

    QIX_CLASS(BlurShape, Element, .abstract = true)
};

class BlurShape1dClassGenerator;

// A shape of one pass of the step texture its class names in "shader":
// "BlurShape1d(X)" draws X once over the source.
class BlurShape1d : public ShaderHost<BlurShape, StepBlurTexture>
{
public:
    BlurShape1d();

    // The step of the pass: the distance itself here.
    virtual glm::vec2 computeStepSize(const qix::Float32Buffer& kernel, const glm::vec2& distance);

    Texture* applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                       const qix::Float32Buffer& kernel, const glm::vec2& distance) override;
    bool onPreload() override;
    void onUnload() override;

    FrameBufferRenderer& getRenderer() noexcept { return renderer; }

    QIX_CLASS(BlurShape1d, BlurShape, .abstract = true,
              .templates = {{.name = "BlurShape1d", .create = &qix::makeGenerator<BlurShape1dClassGenerator>}})

private:
    FrameBufferRenderer renderer;
};

class BlurShape1dClassGenerator : public OneParameterClassGenerator<BlurShape1d>
{
public:
    using BlurShape1dClass = GeneratedClass;
    BlurShape1dClassGenerator() : OneParameterClassGenerator("BlurShape1d", "shader") {}
};

// A shape of two passes, each with a renderer of its own.
class BlurShape2d : public BlurShape
{
public:
    BlurShape2d();

    bool onPreload() override;
    void onUnload() override;

    FrameBufferRenderer& getFirstPassRenderer() noexcept { return firstPassRenderer; }
    FrameBufferRenderer& getSecondPassRenderer() noexcept { return secondPassRenderer; }

    QIX_CLASS(BlurShape2d, BlurShape, .abstract = true)

protected:
    FrameBufferRenderer firstPassRenderer;
    FrameBufferRenderer secondPassRenderer;
};

// A separable blur: the kernel along x, then along y over the first pass.
class NormalBlurShape2d : public BlurShape2d
{
public:
    Texture* applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                       const qix::Float32Buffer& kernel, const glm::vec2& distance) override;

    Kernel1dStepBlurTexture& getHorizontalPass() noexcept { return horizontalPass; }
    Kernel1dStepBlurTexture& getVerticalPass() noexcept { return verticalPass; }

    QIX_CLASS(NormalBlurShape2d, BlurShape2d, .abstract = true)

private:
    Kernel1dStepBlurTexture horizontalPass;
    Kernel1dStepBlurTexture verticalPass;
};

class BoxBlurShape : public NormalBlurShape2d
{
public:
    bool computeKernel(qix::Float32Buffer& kernel) override;

    QIX_CLASS(BoxBlurShape, NormalBlurShape2d)
};

class GaussianBlurShape : public NormalBlurShape2d
{
public:
    bool computeKernel(qix::Float32Buffer& kernel) override;

    QIX_CLASS(GaussianBlurShape, NormalBlurShape2d)
};

// The kernel along the direction (0 horizontal, pi / 2 vertical), in one pass.
class DirectionalBlurShape : public BlurShape1d
{
public:
    qix::Angle direction;

    glm::vec2 computeStepSize(const qix::Float32Buffer& kernel, const glm::vec2& distance) override;

    QIX_CLASS(DirectionalBlurShape, BlurShape1d, .members = {{QIX_MEMBER(direction)}})
};

// The one-pass shapes of the other sampling patterns: each draws the step
// texture its class names, and offers that texture's own members as its
// parameters.
class RadialBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(RadialBlurShape, BlurShape1d)
};

class SpinBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(SpinBlurShape, BlurShape1d)
};

class StarBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(StarBlurShape, BlurShape1d)
};

class CircularBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(CircularBlurShape, BlurShape1d)
};

// How far the bokeh spiral of n samples reaches, in steps: a - 1 for a = 1
// followed n times by a = a + 1 / a.
double computeBokehSpiralLength(int64_t n);

// The golden-angle spiral whose outermost sample lies `radius` times the
// distance from the pixel.
class CircularBokehBlurShape : public BlurShape1d
{
public:
    // The distance times `radius`, over the spiral's length for the kernel's
    // number of entries.
    glm::vec2 computeStepSize(const qix::Float32Buffer& kernel, const glm::vec2& distance) override;

    QIX_CLASS(CircularBokehBlurShape, BlurShape1d)
};

class RandomBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(RandomBlurShape, BlurShape1d)
};

class DiffuseBlurShape : public BlurShape1d
{
public:
    QIX_CLASS(DiffuseBlurShape, BlurShape1d)
};

// The hexagonal bokeh: a first pass that writes two one-sided blurs at once,
// and a second that blurs them in two more directions and mixes them. Its
// kernel is uniform.
class HexagonalBlurShape : public BlurShape2d
{
public:
    bool computeKernel(qix::Float32Buffer& kernel) override;
    // None when a pass draws nothing or the first gives other than two
    // pictures. The first pass's targets take the given size; targets it
    // lacks are added with the given first target's pixel type, and those it
    // has keep theirs.
    Texture* applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                       const qix::Float32Buffer& kernel, const glm::vec2& distance) override;

    FirstHexagonalBlurPassFragmentShader& getFirstPass() noexcept { return firstPass; }
    SecondHexagonalStepBlurTexture& getSecondPass() noexcept { return secondPass; }

    QIX_CLASS(HexagonalBlurShape, BlurShape2d)

private:
    FirstHexagonalBlurPassFragmentShader firstPass;
    SecondHexagonalStepBlurTexture secondPass;
};
} // namespace kavel
