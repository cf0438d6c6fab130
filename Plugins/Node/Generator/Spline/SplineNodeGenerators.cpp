#include <Plugins/Node/Generator/Spline/SplineNodeGenerators.h>

#include <Plugins/Node/Generator/Spline/TextSplineGeometry.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kavel
{
// --- circle ----------------------------------------------------------------------------------------

glm::mat4 CircleNodeGenerator::getBaseMatrix() const
{
    const auto r = static_cast<float>(radius.getValue());
    return glm::scale(glm::mat4(1.0f), glm::vec3(r, r, 1.0f));
}

void CircleNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &radius)
        updateLocalMatrix();
    ParametricMeshNodeGenerator::variableChanged(variable, origin);
}

// --- rectangle -------------------------------------------------------------------------------------

RectangleNodeGenerator::RectangleNodeGenerator() : size(qix::PositiveMeters::getStaticClass(), 1.0, 1.0)
{
}

glm::mat4 RectangleNodeGenerator::getBaseMatrix() const
{
    const auto w = static_cast<float>(size.getWidthValue());
    const auto h = static_cast<float>(size.getHeightValue());
    return glm::translate(glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 1.0f)), -anchor.getVector());
}

void RectangleNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &size || variable == &anchor)
        updateLocalMatrix();
    ParametricMeshNodeGenerator::variableChanged(variable, origin);
}

// --- text ------------------------------------------------------------------------------------------

bool TextNodeGenerator::load(qix::ObjectImporter& importer)
{
    auto* text = dynamic_cast<TextSplineGeometry*>(getGeometryObject(true));
    if (text == nullptr)
        return ParametricMeshNodeGenerator::load(importer);
    const juce::ScopedValueSetter<bool> keeping(text->keepAnchor, true);
    return ParametricMeshNodeGenerator::load(importer);
}

bool TextNodeGenerator::isVariableVisible(const qix::Object* variable) const
{
    const auto* text =
        dynamic_cast<const TextSplineGeometry*>(const_cast<TextNodeGenerator*>(this)->getGeometryObject(false));
    if (text != nullptr && variable == &text->anchor)
        return false;
    return ParametricMeshNodeGenerator::isVariableVisible(variable);
}
} // namespace kavel
