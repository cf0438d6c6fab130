#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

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
} // namespace kavel
