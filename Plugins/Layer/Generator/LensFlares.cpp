#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>
#include <Plugins/Layer/Generator/LensFlares.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/FrameBufferParameters.h>

#include <qix/core/RandomGenerator.h>
#include <qix/values/SuccessStatus.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// A uniform value in [0, 1] from the next number of the sequence.
double nextUniform(qix::RandomGenerator& random)
{
    return static_cast<double>(random.nextUint32()) / 4294967295.0;
}

bool isUsableRatio(float ratio)
{
    return std::isfinite(ratio) && ratio > 0.0f;
}
} // namespace

LensFlareCopyPlacement placeLensFlareCopy(const glm::vec2& begin, const glm::vec2& end, float aspectRatio,
                                          float distance, float offset)
{
    const float r = isUsableRatio(aspectRatio) ? aspectRatio : 1.0f;
    LensFlareCopyPlacement placed;
    const glm::vec2 v((end.x - begin.x) * r, end.y - begin.y);
    placed.length = glm::length(v);
    // A segment whose ends coincide has no direction of its own: it runs
    // along x, so that copies lie at its begin moved by the offset.
    placed.direction = placed.length > 0.0f && std::isfinite(placed.length) ? v / placed.length : glm::vec2(1.0f, 0.0f);
    const glm::vec2& u = placed.direction;
    const float along = distance * placed.length;
    placed.position = {(begin.x * r + along * u.x - offset * u.y) / r, begin.y + along * u.y + offset * u.x};
    return placed;
}

// --- LensFlare -------------------------------------------------------------------------------------------

LensFlare::LensFlare()
{
    loadDeclaredDefault(getStaticClass(), "generator", generator);
    loadDeclaredDefault(getStaticClass(), "blendingMode", blendingMode);
}

LightLensFlare::LightLensFlare()
{
    loadDeclaredDefault(getStaticClass(), "scale", scale);
}

TrailLensFlare::TrailLensFlare()
{
    loadDeclaredDefault(getStaticClass(), "scale", scale);
}

LensFlareLayerGenerator::LensFlareLayerGenerator()
{
    loadDeclaredDefault(getStaticClass(), "segment", segment);
}

const Canvas* LensFlare::getCanvas(const qix::Object* child) const
{
    if (child == &anchor)
        return getPlacementCanvas(child);
    return DefaultCanvasProvider::getCanvas(child);
}

const Canvas* LensFlare::getPlacementCanvas(const qix::Object* /*child*/) const
{
    return generator.get();
}

float LensFlare::getFlareAspectRatio() const
{
    const float ratio = CanvasProvider::findCanvas(this).getAspectRatio();
    return isUsableRatio(ratio) ? ratio : 1.0f;
}

glm::mat3 LensFlare::getCopyMatrix(const glm::vec2& begin, const glm::vec2& end, float distance, float offset,
                                   float angle, bool alignToAxis, const glm::vec2& scale) const
{
    const float r = getFlareAspectRatio();
    const LensFlareCopyPlacement placed = placeLensFlareCopy(begin, end, r, distance, offset);
    const float turn = alignToAxis ? angle + std::atan2(placed.direction.y, placed.direction.x) : angle;
    return makeParametric2dPlacementMatrix(anchor.getPoint(), placed.position, turn, scale, r);
}

void LensFlare::fillColorShader(Texture& texture, const qix::ColorWithAlpha& color, double brightness, double contrast,
                                double gamma)
{
    color.copyTo(colorShader.color);
    colorShader.texture.set(&texture, true);
    colorShader.opacity.setValue(std::clamp(opacity.getValue(), 0.0, 1.0), true);
    colorShader.brightness.setValue(std::clamp(brightness, -1.0, 1.0), true);
    colorShader.contrast.setValue(std::clamp(contrast, -1.0, 1.0), true);
    colorShader.gamma.setValue(std::clamp(gamma, -1.0, 1.0), true);
}

glm::vec2 LensFlare::getScaleOf(const Placement2dScaleOwnedPointer& scale)
{
    const Placement2dScale* given = scale.get();
    return given != nullptr ? given->getScale() : glm::vec2(0.0f);
}

// --- LightLensFlare --------------------------------------------------------------------------------------

void LightLensFlare::drawFlare(GraphicsRenderer& renderer, Texture& texture, const glm::vec2& begin,
                               const glm::vec2& end)
{
    const glm::mat3 placed =
        getCopyMatrix(begin, end, static_cast<float>(distance.getValue()), static_cast<float>(offset.getValue()),
                      static_cast<float>(angle.getValue()), alignToAxis.getValue(), getScaleOf(scale));
    renderer.pushWindowMatrix(xyHomographyToMat4(placed));
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    fillColorShader(texture, color, brightness.getValue(), contrast.getValue(), gamma.getValue());
    if (renderer.beginDraw(colorShader, nullptr))
    {
        renderer.drawQuad();
        renderer.endDraw();
    }
    renderer.popBlendingMode();
    renderer.popWindowMatrix();
}

// --- TrailLensFlare --------------------------------------------------------------------------------------

std::vector<TrailLensFlare::Copy> TrailLensFlare::computeCopies() const
{
    // The state is the seed sign-extended from 32 bits; every draw of the
    // flare starts the sequence again.
    qix::RandomGenerator random(
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seed.value.getValue()))));
    const double d = distance.getValue();
    const double dr = distanceRandom.getValue();
    const double o = offset.getValue();
    const double orr = offsetRandom.getValue();
    const double a = angle.getValue();
    const double ar = angleRandom.getValue();
    const double sr = scaleRandom.getValue();
    std::vector<Copy> copies;
    const int n = std::clamp(count.getValue(), 0, largestTrailCount);
    copies.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        Copy copy;
        copy.distance = nextUniform(random) * 2.0 * dr + (d - dr);
        copy.offset = nextUniform(random) * 2.0 * orr + (o - orr);
        copy.angle = nextUniform(random) * 2.0 * ar + (a - ar);
        copy.sizeFactor = std::exp(nextUniform(random) * 2.0 * sr - sr);
        copies.push_back(copy);
    }
    return copies;
}

void TrailLensFlare::drawFlare(GraphicsRenderer& renderer, Texture& texture, const glm::vec2& begin,
                               const glm::vec2& end)
{
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    fillColorShader(texture, color, brightness.getValue(), contrast.getValue(), gamma.getValue());
    if (!renderer.beginDraw(colorShader, nullptr))
    {
        renderer.popBlendingMode();
        return;
    }
    const glm::vec2 baseScale = getScaleOf(scale);
    for (const Copy& copy : computeCopies())
    {
        const glm::mat3 placed = getCopyMatrix(begin, end, static_cast<float>(copy.distance),
                                               static_cast<float>(copy.offset), static_cast<float>(copy.angle),
                                               alignToAxis.getValue(), baseScale * static_cast<float>(copy.sizeFactor));
        renderer.pushWindowMatrix(xyHomographyToMat4(placed));
        renderer.drawQuad();
        renderer.popWindowMatrix();
    }
    renderer.endDraw();
    renderer.popBlendingMode();
}

// --- LensFlareLayerGenerator -----------------------------------------------------------------------------

Texture* LensFlareLayerGenerator::getTexture()
{
    const glm::vec2 canvasResolution = getResolution();
    if (canvasResolution.x == 0.0f || canvasResolution.y == 0.0f)
        return nullptr;
    const auto count = static_cast<int64_t>(getChangeCount());
    if (frameBuffer.frameBuffer != nullptr && frameBuffer.lastRenderedFrame == count)
        return frameBuffer.outputTextures.empty() ? nullptr : frameBuffer.outputTextures.front().get();

    // Held to the largest side the engine draws, as drawn images are.
    frameBuffer.setResolution(std::clamp(truncatedPixels(canvasResolution.x), 1, largestDrawnImageSide),
                              std::clamp(truncatedPixels(canvasResolution.y), 1, largestDrawnImageSide));
    if (!frameBuffer.bindFrameBuffer())
        return nullptr;
    frameBuffer.beginRender(glm::vec4(0.0f), false);
    GraphicsRenderer& renderer = *frameBuffer.renderer;
    const glm::vec2 begin = segment.begin.getPoint();
    const glm::vec2 end = segment.end.getPoint();
    for (int i = 0; i < flares.size(); ++i)
    {
        LensFlare* flare = flares[i];
        if (flare == nullptr || !flare->generator.isSet() || !flare->isActivationOn())
            continue;
        if (Texture* image = flare->generator->updateTexture())
            flare->drawFlare(renderer, *image, begin, end);
    }
    return frameBuffer.endRenderToTexture(count);
}

bool LensFlareLayerGenerator::onPreload()
{
    frameBuffer.initialize(getGraphicsContext(), this, juce::String(), false);
    if (frameBuffer.parameters.renderTargets.size() == 0)
        frameBuffer.parameters.addColorRenderTarget(
            graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::colorWithAlpha,
            graphics::PixelType::clamped8Bits, true, true, graphics::CubeFace::positiveX);
    return ConfigurableResolutionLayerGenerator::onPreload();
}

void LensFlareLayerGenerator::onUnload()
{
    frameBuffer.release();
    ConfigurableResolutionLayerGenerator::onUnload();
}

bool LensFlareLayerGenerator::checkValidity(qix::SuccessStatus& result)
{
    if (flares.size() == 0)
    {
        result.setWarning("Lens flare is empty (no flares or trails). Select a preset to fill it.");
        return false;
    }
    return true;
}
} // namespace kavel
