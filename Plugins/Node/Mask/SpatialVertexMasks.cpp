#include <Plugins/Node/Mask/SpatialVertexMasks.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/state/TransactionBuilder.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace kavel
{
namespace
{
// The colour beginColorDraw draws a label in: opaque, white when unset.
glm::vec4 labelColour(const qix::Color& color)
{
    if (color.red.getValue() == 0.0 && color.green.getValue() == 0.0 && color.blue.getValue() == 0.0)
        return glm::vec4(1.0f);
    return {static_cast<float>(color.red.getValue()), static_cast<float>(color.green.getValue()),
            static_cast<float>(color.blue.getValue()), 1.0f};
}

// The members' helpers, and the placement's, which the members' walk does
// not reach through the owned pointer.
void drawMemberHelpers(Element& element, Placement3d* placement, GraphicsRenderer& renderer, bool selected)
{
    element.renderVariablesBuiltinHelpers(renderer, selected);
    if (placement != nullptr)
        placement->renderBuiltinHelpers(renderer, selected);
}

// When selected, the helper mesh's lines under the placement times the
// helper scale, in the colour label's colour.
void drawPlacedHelper(Element& element, Placement3d* placement, const glm::mat4& scale, Geometry& helper,
                      GraphicsRenderer& renderer, bool selected)
{
    drawMemberHelpers(element, placement, renderer, selected);
    if (!selected || !renderer.beginColorDraw(element.colorLabel))
        return;
    const glm::mat4 model = placement != nullptr ? placement->getMatrix() * scale : scale;
    renderer.pushModelMatrix(model);
    if (GraphicsStandardResources* resources = renderer.getStandardResources())
        renderer.drawGeometry(*resources->getUniformColorShader(labelColour(element.colorLabel)), helper,
                              graphics::GeometryType::lines);
    renderer.popModelMatrix();
    renderer.endColorDraw();
}

// The inverse of the placement's matrix, the identity without one.
void updateInversePlacement(graphics::Matrix4d& matrix, const Placement3d* placement)
{
    matrix.setMatrix(placement != nullptr ? glm::inverse(placement->getMatrix()) : glm::mat4(1.0f));
}

void startWithDefaultPlacement(qix::OwnedPointer<Placement3d>& placement)
{
    placement.setFlag(qix::Object::PropagateChildrenChanges);
    placement.set(new PositionOrientation3dPlacement(), false);
}
} // namespace

// --- LinearVertexMask ------------------------------------------------------------------------------

LinearVertexMask::LinearVertexMask()
{
    segment.end.setVector(glm::vec3(0.0f, 1.0f, 0.0f), false);
}

bool LinearVertexMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "begin" || name == "end")
        return segment.loadVariable(importer, name);
    return VertexMask::loadVariable(importer, name);
}

// --- SphereVertexMask ------------------------------------------------------------------------------

void SphereVertexMask::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    renderVariablesBuiltinHelpers(renderer, selected);
    if (!selected || !renderer.beginColorDraw(colorLabel))
        return;
    renderer.pushModelMatrix(sphere.getMatrix());
    renderer.drawPoint(glm::vec3(0.0f), 5.0f);
    if (GraphicsStandardResources* resources = renderer.getStandardResources())
        renderer.drawGeometry(*resources->getUniformColorShader(labelColour(colorLabel)), resources->sphereGeometry,
                              graphics::GeometryType::triangles);
    renderer.popModelMatrix();
    renderer.endColorDraw();
}

// --- CylinderVertexMask ----------------------------------------------------------------------------

CylinderVertexMask::CylinderVertexMask()
{
    startWithDefaultPlacement(placement);
    // A unit cylinder, 20 segments around and one along: the helper scale
    // gives it the mask's size.
    helperGeometry.precision.x.setValue(20, false);
    helperGeometry.precision.y.setValue(1, false);
    helperGeometry.precision.uniform.setValue(false, false);
    helperGeometry.height.setValue(1.0, false);
    updateHelperScale();
}

void CylinderVertexMask::updateHelperScale()
{
    const auto r = static_cast<float>(radius.getValue());
    helperScale = glm::scale(glm::mat4(1.0f), glm::vec3(r, static_cast<float>(height.getValue()), r));
}

void CylinderVertexMask::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &radius || variable == &height)
        updateHelperScale();
    if (variable == &placement || variable == &radius || variable == &height)
        updateInversePlacement(matrix, placement.get());
    VertexMask::variableChanged(variable, origin);
}

void CylinderVertexMask::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawPlacedHelper(*this, placement.get(), helperScale, helperGeometry, renderer, selected);
}

// --- BoxVertexMask ---------------------------------------------------------------------------------

BoxVertexMask::BoxVertexMask()
{
    if (qix::Class* sizeClass = qix::findClass("Size3d(PositiveMeters)"))
        size.setClass(sizeClass);
    size.setSize(1.0, 1.0, 1.0);
    startWithDefaultPlacement(placement);
    helperGeometry.precision.x.setValue(1, false);
    helperGeometry.precision.y.setValue(1, false);
    helperGeometry.precision.z.setValue(1, false);
    updateHelperScale();
}

void BoxVertexMask::updateHelperScale()
{
    helperScale = glm::scale(glm::mat4(1.0f), glm::vec3(size.getValues()));
}

void BoxVertexMask::updateRoundingRadius()
{
    const glm::dvec3 sides = size.getValues();
    const double radius = roudness.getValue() * std::min({sides.x, sides.y, sides.z}) * 0.5;
    const qix::ScopedVolatileTransaction volatileEdit(this);
    roudnessRadius.setValue(radius, true);
}

void BoxVertexMask::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &size)
        updateHelperScale();
    if (variable == &size || variable == &placement)
        updateInversePlacement(matrix, placement.get());
    if (variable == &size || variable == &roudness)
        updateRoundingRadius();
    VertexMask::variableChanged(variable, origin);
}

void BoxVertexMask::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawPlacedHelper(*this, placement.get(), helperScale, helperGeometry, renderer, selected);
}
} // namespace kavel
