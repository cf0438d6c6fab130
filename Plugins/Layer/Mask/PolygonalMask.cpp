#include <Plugins/Layer/Mask/PolygonalMask.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ObjectImporter.h>
#include <qix/values/SuccessStatus.h>

#include <glm/geometric.hpp>

#include <vector>

namespace kavel
{
double PolygonalMaskTexture::getLookupCost()
{
    const qix::Class* c = getClass();
    const double base = c != nullptr ? c->getRealAttribute("baseLookupCost", 1.0) : 1.0;
    return base + static_cast<double>(polygonXPositions.size());
}

Texture* PolygonalMask::getMaskTexture(const LayerTexture& /*input*/)
{
    texture.featherInPixel.setValue(feather.getValue(), true);
    glm::vec2 resolution = CanvasProvider::findCanvas(this).getResolution();
    if (glm::length(resolution) == 0.0f)
        resolution = glm::vec2(1.0f);
    texture.normalizedToPixelMatrix.setMatrix(
        glm::mat4(glm::vec4(resolution.x, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, resolution.y, 0.0f, 0.0f),
                  glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
    for (qix::Float32Buffer* buffer : {&texture.polygonXPositions, &texture.polygonYPositions})
        if (buffer->size() > 0)
            buffer->clear(true);
    for (int i = 0; i < points.size(); ++i)
    {
        const Canvas2dPosition* point = points[i];
        if (point == nullptr)
            continue;
        const glm::vec2 p = point->getPoint();
        texture.polygonXPositions.append(p.x);
        texture.polygonXPositions.changed();
        texture.polygonYPositions.append(p.y);
        texture.polygonYPositions.changed();
    }
    texture.closed.setValue(closed.getValue(), true);
    passInverseOn(*this, texture);
    return &texture;
}

bool PolygonalMask::checkValidity(qix::SuccessStatus& result)
{
    if (glm::length(CanvasProvider::findCanvas(this).getResolution()) == 0.0f && feather.getValue() > 0.0)
    {
        result.setWarning("Resolution of area is null: feather is normalized");
        return false;
    }
    if (points.size() == 0)
    {
        result.setWarning("No points: select \"edit on\" and create with ctrl+click");
        return false;
    }
    if (!closed.getValue())
    {
        result.setWarning("Path is not closed");
        return false;
    }
    return Mask::checkValidity(result);
}

uint64_t PolygonalMask::getChangeCount() const
{
    uint64_t count = Mask::getChangeCount();
    for (int i = 0; i < points.size(); ++i)
        if (const Canvas2dPosition* point = points[i])
            count += point->getNumChanges();
    return count;
}

bool PolygonalMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "path")
        return Mask::loadVariable(importer, name);
    const qix::ObjectImporter::VariableScope scope(importer, name);
    if (!scope.isEntered() || importer.getCurrentState().getKind() != qix::State::Kind::Variables)
        return false;
    const qix::State& path = importer.getCurrentState();
    bool loaded = true;
    for (int i = 0; i < path.getNumVariables(); ++i)
        loaded = loadVariable(importer, path.getVariableEntry(i).name) && loaded;
    return loaded;
}

bool PolygonalMask::hitTest(const glm::vec3& point, glm::vec3& hitPoint)
{
    const int n = points.size();
    if (n == 0)
        return false;
    std::vector<glm::vec2> vertices;
    vertices.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        vertices.push_back(points[i] != nullptr ? points[i]->getPoint() : glm::vec2(0.0f));
    const float x = point.x;
    const float y = point.y;
    bool inside = false;
    for (size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++)
    {
        const glm::vec2& a = vertices[i];
        const glm::vec2& b = vertices[j];
        const bool straddles = (a.y < y && y <= b.y) || (b.y < y && y <= a.y);
        if (straddles && (x >= a.x || x >= b.x) && x > (y - a.y) / (b.y - a.y) * (b.x - a.x) + a.x)
            inside = !inside;
    }
    if (inside)
        hitPoint = glm::vec3(x, y, 0.0f);
    return inside;
}

void PolygonalMask::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    const int n = points.size();
    if (!selected || n == 0 || !renderer.beginColorDraw(colorLabel))
        return;
    const auto at = [this](int i) {
        return glm::vec3(points[i] != nullptr ? points[i]->getPoint() : glm::vec2(0.0f), 0.0f);
    };
    for (int i = 0; i + 1 < n; ++i)
        renderer.drawLine(at(i), at(i + 1));
    for (int i = 0; i < n; ++i)
        renderer.drawPoint(at(i), i == 0 ? 10.0f : 5.0f);
    if (closed.getValue())
        renderer.drawLine(at(n - 1), at(0));
    renderer.endColorDraw();
}
} // namespace kavel
