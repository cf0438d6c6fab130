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

// The one-pass shapes of the other sampling patterns: registered on their
// step texture's class, they can be made and stored; until their step
// textures sample, they blur nothing.
#define KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(Name)                                                                       \
    class Name : public BlurShape1d                                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        Texture* applyBlur(const graphics::FrameBufferParameters&, Texture*, const qix::Float32Buffer&,                \
                           const glm::vec2&) override                                                                  \
        {                                                                                                              \
            return nullptr;                                                                                            \
        }                                                                                                              \
        QIX_CLASS(Name, BlurShape1d)                                                                                   \
    };

KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(RadialBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(SpinBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(StarBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(CircularBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(CircularBokehBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(RandomBlurShape)
KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE(DiffuseBlurShape)

#undef KAVEL_DECLARED_ONE_PASS_BLUR_SHAPE

// The hexagonal bokeh: registered so that it can be made and stored; until
// its passes draw, it blurs nothing.
class HexagonalBlurShape : public BlurShape2d
{
public:
    Texture* applyBlur(const graphics::FrameBufferParameters&, Texture*, const qix::Float32Buffer&,
                       const glm::vec2&) override
    {
        return nullptr;
    }

    QIX_CLASS(HexagonalBlurShape, BlurShape2d)
};
} // namespace kavel
