#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>

#include <cmath>

namespace kavel
{
void fillGaussianKernel(qix::Float32Buffer& kernel)
{
    const int n = kernel.size();
    if (n == 1)
    {
        kernel[0] = 1.0f;
        return;
    }
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float x = (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f) * 3.0f;
        const float w = std::exp(-0.5f * x * x);
        kernel[static_cast<size_t>(i)] = w;
        sum += w;
    }
    for (int i = 0; i < n; ++i)
        kernel[static_cast<size_t>(i)] /= sum;
}

void fillUniformKernel(qix::Float32Buffer& kernel)
{
    const int n = kernel.size();
    for (int i = 0; i < n; ++i)
        kernel[static_cast<size_t>(i)] = 1.0f / static_cast<float>(n);
}

bool BlurShape::computeKernel(qix::Float32Buffer& kernel)
{
    fillGaussianKernel(kernel);
    return true;
}

void BlurShape::configureStepTexture(StepBlurTexture& stepTexture, Texture* input, const qix::Float32Buffer& kernel,
                                     const glm::vec2& step)
{
    kernel.copyTo(stepTexture.kernel);
    stepTexture.kernel.changed();
    stepTexture.size.x.setValue(step.x, true);
    stepTexture.size.y.setValue(step.y, true);
    stepTexture.inputTexture.set(input, true);
}

// --- BlurShape1d -----------------------------------------------------------------------------

BlurShape1d::BlurShape1d()
{
    renderer.skipFlush = true;
}

glm::vec2 BlurShape1d::computeStepSize(const qix::Float32Buffer& /*kernel*/, const glm::vec2& distance)
{
    return distance;
}

Texture* BlurShape1d::applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                                const qix::Float32Buffer& kernel, const glm::vec2& distance)
{
    StepBlurTexture* stepTexture = getShader();
    if (stepTexture == nullptr)
        return nullptr;
    configureStepTexture(*stepTexture, source, kernel, computeStepSize(kernel, distance));
    parameters.copyTo(renderer.parameters);
    return renderer.renderTexture(stepTexture);
}

bool BlurShape1d::onPreload()
{
    renderer.initialize(getGraphicsContext(), this, juce::String(), false);
    return true;
}

void BlurShape1d::onUnload()
{
    renderer.release();
}

glm::vec2 DirectionalBlurShape::computeStepSize(const qix::Float32Buffer& /*kernel*/, const glm::vec2& distance)
{
    const auto angle = static_cast<float>(direction.getValue());
    return {std::cos(angle) * distance.x, std::sin(angle) * distance.y};
}

double computeBokehSpiralLength(int64_t n)
{
    double a = 1.0;
    for (int64_t i = 0; i < n; ++i)
        a += 1.0 / a;
    return a - 1.0;
}

glm::vec2 CircularBokehBlurShape::computeStepSize(const qix::Float32Buffer& kernel, const glm::vec2& distance)
{
    const double length = computeBokehSpiralLength(kernel.size());
    double radius = 10.0;
    if (auto* bokeh = dynamic_cast<CircularBokehStepBlurTexture*>(getShader()))
        radius = bokeh->radius.getValue();
    // An empty kernel draws no sample; its spiral has no length to divide by.
    if (length <= 0.0)
        return distance;
    return distance * static_cast<float>(radius / length);
}

// --- BlurShape2d -----------------------------------------------------------------------------

BlurShape2d::BlurShape2d()
{
    firstPassRenderer.skipFlush = true;
    secondPassRenderer.skipFlush = true;
}

bool BlurShape2d::onPreload()
{
    const juce::String path = getPath();
    firstPassRenderer.initialize(getGraphicsContext(), this, path + " Blur-X", false);
    secondPassRenderer.initialize(getGraphicsContext(), this, path + " Blur-Y", false);
    return true;
}

void BlurShape2d::onUnload()
{
    firstPassRenderer.release();
    secondPassRenderer.release();
}

Texture* NormalBlurShape2d::applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                                      const qix::Float32Buffer& kernel, const glm::vec2& distance)
{
    configureStepTexture(horizontalPass, source, kernel, {distance.x, 0.0f});
    parameters.copyTo(firstPassRenderer.parameters);
    Texture* horizontal = firstPassRenderer.renderTexture(&horizontalPass);
    if (horizontal == nullptr)
        return nullptr;
    configureStepTexture(verticalPass, horizontal, kernel, {0.0f, distance.y});
    parameters.copyTo(secondPassRenderer.parameters);
    return secondPassRenderer.renderTexture(&verticalPass);
}

bool BoxBlurShape::computeKernel(qix::Float32Buffer& kernel)
{
    fillUniformKernel(kernel);
    return true;
}

bool GaussianBlurShape::computeKernel(qix::Float32Buffer& kernel)
{
    fillGaussianKernel(kernel);
    return true;
}

// --- HexagonalBlurShape ------------------------------------------------------------------------

bool HexagonalBlurShape::computeKernel(qix::Float32Buffer& kernel)
{
    fillUniformKernel(kernel);
    return true;
}

Texture* HexagonalBlurShape::applyBlur(const graphics::FrameBufferParameters& parameters, Texture* source,
                                       const qix::Float32Buffer& kernel, const glm::vec2& distance)
{
    graphics::FrameBufferParameters& first = firstPassRenderer.parameters;
    first.width.setValue(parameters.width.getValue(), true);
    first.height.setValue(parameters.height.getValue(), true);
    int64_t pixelType = graphics::PixelType::clamped8Bits;
    if (!parameters.renderTargets.isEmpty())
        if (auto* given = dynamic_cast<graphics::ColorRenderTargetParameters*>(parameters.renderTargets[0]))
            pixelType = given->type.getValue();
    while (first.renderTargets.size() < 2)
        first.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::colorWithAlpha,
                                   pixelType, false, true, graphics::CubeFace::positiveX);

    kernel.copyTo(firstPass.kernel);
    firstPass.kernel.changed();
    firstPass.size.x.setValue(distance.x, true);
    firstPass.size.y.setValue(distance.y, true);
    firstPass.inputTexture.set(source, true);
    const auto& outputs = firstPassRenderer.renderFullScreen(firstPass);
    if (outputs.size() != 2)
        return nullptr;

    configureStepTexture(secondPass, outputs[0].get(), kernel, distance);
    secondPass.inputTexture2.set(outputs[1].get(), true);
    parameters.copyTo(secondPassRenderer.parameters);
    return secondPassRenderer.renderTexture(&secondPass);
}
} // namespace kavel
