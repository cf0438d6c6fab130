#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/values/Color.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
void GraphicsRenderer::pushMatrices(const RendererMatrices& matrices)
{
    pushWindowMatrix(matrices.window);
    setCamera(matrices.projection, matrices.view, nullptr);
    pushModelMatrix(matrices.model);
    if (matrices.insideCamera)
        enterCamera();
}

void GraphicsRenderer::popMatrices(const RendererMatrices& matrices)
{
    if (matrices.insideCamera)
        leaveCamera();
    popModelMatrix();
    popWindowMatrix();
}

bool GraphicsRenderer::beginUniformColorDraw(const glm::vec4& color)
{
    GraphicsStandardResources* resources = getStandardResources();
    if (resources == nullptr)
        return false;
    pushBlendingMode(BlendingMode::normal);
    if (beginDraw(*resources->getUniformColorShader(color), nullptr))
        return true;
    // The caller ends no draw that did not begin: the mode goes now.
    popBlendingMode();
    return false;
}

void GraphicsRenderer::endColorDraw()
{
    endDraw();
    popBlendingMode();
}

bool GraphicsRenderer::beginColorDraw(const qix::Color& color)
{
    if (color.red.getValue() == 0.0 && color.green.getValue() == 0.0 && color.blue.getValue() == 0.0)
        return beginUniformColorDraw(glm::vec4(1.0f));
    return beginUniformColorDraw(glm::vec4(static_cast<float>(color.red.getValue()),
                                           static_cast<float>(color.green.getValue()),
                                           static_cast<float>(color.blue.getValue()), 1.0f));
}

void GraphicsRenderer::pushVertexModifiers(const std::vector<VertexModifier*>& modifiers)
{
    for (VertexModifier* modifier : modifiers)
        if (modifier != nullptr)
            pushVertexModifier(*modifier);
}

void GraphicsRenderer::popVertexModifiers(int count)
{
    for (int i = 0; i < count; ++i)
        popVertexModifier();
}

void GraphicsRenderer::drawArrow(const glm::vec3& from, const glm::vec3& to, const glm::vec3& normal)
{
    const float normalLength = glm::length(normal);
    const glm::vec3 direction = to - from;
    const float length = glm::length(direction);
    if (normalLength == 0.0f || length == 0.0f)
        return;
    const float headSize = length / 5.0f;
    const glm::vec3 along = direction / length;
    const glm::vec3 side = glm::cross(along, normal / normalLength);

    drawLine(from, to);
    const glm::vec3 first = to - (along + side) * headSize;
    const glm::vec3 second = to - (along - side) * headSize;
    drawTriangle(to, first - to, second - to);
}

void GraphicsRenderer::drawDashedLine(const glm::vec3& from, const glm::vec3& to, float dashLength, float gapLength)
{
    if (!(dashLength > 0.0f))
        return;
    if (!(gapLength > 0.0f))
    {
        drawLine(from, to);
        return;
    }
    // Distances in double precision, so that a long line of short dashes
    // still advances at every step.
    const double length = glm::length(to - from);
    // A line of more dashes than any target has pixels (or of no finite
    // length) would take the walk forever: it is drawn as one line.
    if (!std::isfinite(length) || length / (static_cast<double>(dashLength) + gapLength) > maxDashesPerLine)
    {
        drawLine(from, to);
        return;
    }
    const auto pointAt = [&](double distance) {
        return length > 0.0 ? from + (to - from) * static_cast<float>(distance / length) : from;
    };
    double position = 0.0;
    bool dash = true;
    for (;;)
    {
        const double next = position + (dash ? dashLength : gapLength);
        // A step past the end stops at `to`: the last dash is cut, never lengthened.
        if (next >= length || next <= position)
        {
            if (dash)
                drawLine(pointAt(position), to);
            return;
        }
        if (dash)
            drawLine(pointAt(position), pointAt(next));
        position = next;
        dash = !dash;
    }
}

void GraphicsRenderer::drawGeometry(FragmentColorShader& colorShader, Geometry& geometry, int32_t geometryType)
{
    juce::String message;
    if (!geometry.prepareRender(*this, geometryType, false, message))
        return;
    if (!beginDraw(colorShader, nullptr))
        return;
    geometry.render(*this, geometryType, 1);
    endDraw();
}

void GraphicsRenderer::drawGeometryWithTexture(Texture* texture, Geometry& geometry, int32_t geometryType,
                                               double opacity)
{
    GraphicsStandardResources* resources = getStandardResources();
    if (resources == nullptr)
        return;
    drawGeometry(*resources->getTextureShader(texture, static_cast<float>(opacity)), geometry, geometryType);
}

void GraphicsRenderer::drawTexture(Texture* texture, double opacity)
{
    if (GraphicsStandardResources* resources = getStandardResources())
        if (beginDraw(*resources->getTextureShader(texture, static_cast<float>(opacity)), nullptr))
        {
            drawQuad();
            endDraw();
        }
    addHelpersFrom(texture);
}

void GraphicsRenderer::drawTextureOnTransform(Texture* texture, Transform2d* transform, double opacity)
{
    if (GraphicsStandardResources* resources = getStandardResources())
        if (beginDraw(*resources->getTextureShader(texture, static_cast<float>(opacity)), nullptr))
        {
            drawTransformGeometry(transform);
            endDraw();
        }
    // The helpers remember where the transform put the texture.
    if (transform != nullptr)
        pushWindowMatrix(transform->getHomogeneousMatrix());
    addHelpersFrom(texture);
    if (transform != nullptr)
        popWindowMatrix();
}

void GraphicsRenderer::drawTransformGeometry(Transform2d* transform)
{
    if (transform == nullptr)
    {
        drawQuad();
        return;
    }
    if (dynamic_cast<Homogeneous2dTransform*>(transform) != nullptr)
    {
        pushWindowMatrix(transform->getHomogeneousMatrix());
        drawQuad();
        popWindowMatrix();
        return;
    }
    // A warp that is not projective is evaluated at each vertex of a fine grid.
    GraphicsStandardResources* resources = getStandardResources();
    if (resources == nullptr)
        return;
    resources->transform2dVertexModifier.transform.set(transform, true);
    pushVertexModifier(resources->transform2dVertexModifier);
    resources->grid100Geometry.render(*this, graphics::GeometryType::triangles, 1);
    popVertexModifier();
}

void GraphicsRenderer::drawTransformedTexture(Texture* texture, Transform2d* transform, double opacity,
                                              const FrameWrapModes& wrapModes)
{
    if (wrapModes.isDefault())
    {
        drawTextureOnTransform(texture, transform, opacity);
        return;
    }
    GraphicsStandardResources* resources = getStandardResources();
    if (resources == nullptr)
        return;
    drawTexture(resources->getTransformedTexture(texture, transform, wrapModes, opacity), 1.0);
}
} // namespace kavel
