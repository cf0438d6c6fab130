#include <KavelSDK/Graphics/ReadScale.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/GraphicsContext.h>

#include <glm/mat2x2.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <vector>

namespace kavel
{
namespace
{
// A texel step this much longer than a texel still counts as one: the fit
// of an output 1.5 times the size of its picture gives 1 / 1.5 in floats.
constexpr float scaleTolerance = 1.0e-4f;
} // namespace

bool readMagnifiesOrKeepsScale(const glm::vec2& texelsPerPixelX, const glm::vec2& texelsPerPixelY)
{
    const float longest = std::max(glm::length(texelsPerPixelX), glm::length(texelsPerPixelY));
    return std::isfinite(longest) && longest <= 1.0f + scaleTolerance;
}

bool drawMagnifiesOrKeepsScale(const glm::mat4& unitSquareToTarget, const glm::vec2& targetPixels,
                               const glm::vec2& pictureTexels)
{
    const glm::mat4& m = unitSquareToTarget;
    for (const glm::vec2 at : {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(0.0f, 1.0f),
                               glm::vec2(1.0f, 1.0f), glm::vec2(0.5f, 0.5f)})
    {
        const glm::vec4 p = m * glm::vec4(at, 0.0f, 1.0f);
        if (!(p.w > 0.0f))
            return false;
        const glm::vec2 onTarget = glm::vec2(p) / p.w;
        // Target pixels per unit of the square along its two sides.
        const glm::vec2 alongX = (glm::vec2(m[0]) - onTarget * m[0].w) / p.w * targetPixels;
        const glm::vec2 alongY = (glm::vec2(m[1]) - onTarget * m[1].w) / p.w * targetPixels;
        const glm::mat2 pixelsPerUnit(alongX, alongY);
        const float determinant = glm::determinant(pixelsPerUnit);
        if (!(std::abs(determinant) > 0.0f) || !std::isfinite(determinant))
            return false;
        // Texels per target pixel: the picture's size over the inverse.
        const glm::mat2 texelsPerPixel =
            glm::mat2(pictureTexels.x, 0.0f, 0.0f, pictureTexels.y) * glm::inverse(pixelsPerUnit);
        if (!readMagnifiesOrKeepsScale(texelsPerPixel[0], texelsPerPixel[1]))
            return false;
    }
    return true;
}

bool textureDrawMagnifiesOrKeepsScale(const Texture& texture, const glm::mat4& unitSquareToTarget,
                                      const glm::vec2& targetPixels)
{
    std::vector<const Sampler2dTexture*> reads;
    if (!texture.collectSamePositionReads(reads) || reads.empty())
        return false;
    for (const Sampler2dTexture* read : reads)
    {
        const glm::vec2 texels(static_cast<float>(read->resolution.width.getValue()),
                               static_cast<float>(read->resolution.height.getValue()));
        if (!(texels.x > 0.0f && texels.y > 0.0f)
            || !drawMagnifiesOrKeepsScale(unitSquareToTarget, targetPixels, texels))
            return false;
    }
    return true;
}

ScopedMagnifiedReads::ScopedMagnifiedReads(graphics::GraphicsContext* graphicsContext, bool magnified)
{
    if (!magnified || graphicsContext == nullptr)
        return;
    context = graphicsContext;
    previous = context->getSamplerAnisotropyLimit();
    context->setSamplerAnisotropyLimit(1);
}

ScopedMagnifiedReads::~ScopedMagnifiedReads()
{
    if (context != nullptr)
        context->setSamplerAnisotropyLimit(previous);
}
} // namespace kavel
