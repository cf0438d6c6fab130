#include <KavelSDK/Graphics/Geometry/Geometry.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/core/Class.h>

#include <algorithm>

namespace kavel
{
void Geometry::drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly)
{
    getBoundingBox().draw(renderer, colour, cornersOnly);
}

bool Geometry::renderTriangles(GraphicsRenderer& renderer, int32_t side)
{
    graphics::GraphicsContext* context = renderer.getGraphicsContext();
    const auto cull = [context](int32_t mode) {
        if (context != nullptr)
            context->setCullingMode(mode);
    };
    bool drawn = false;
    if (side == SurfaceSide::front)
    {
        cull(graphics::CullingMode::back);
        drawn = render(renderer, graphics::GeometryType::triangles, 1);
    }
    else if (side == SurfaceSide::back)
    {
        cull(graphics::CullingMode::front);
        drawn = render(renderer, graphics::GeometryType::triangles, 1);
    }
    else if (side == SurfaceSide::both)
    {
        // Back faces first, so that the front faces cover them.
        cull(graphics::CullingMode::front);
        render(renderer, graphics::GeometryType::triangles, 1);
        cull(graphics::CullingMode::back);
        drawn = render(renderer, graphics::GeometryType::triangles, 1);
    }
    cull(graphics::CullingMode::none);
    return drawn;
}

bool DummyGeometry::hasProperty(int32_t property)
{
    return std::find(properties.begin(), properties.end(), property) != properties.end();
}

namespace
{
// Read from the declaration, which exists whether or not the registry is loaded.
int32_t findGeometryPropertyValue(const juce::String& name)
{
    for (const auto& element : GeometryProperty::getClassDeclaration().elements)
        if (element.name == name)
            return element.value;
    return -1;
}

juce::String getGeometryPropertyName(int32_t value)
{
    for (const auto& element : GeometryProperty::getClassDeclaration().elements)
        if (element.value == value)
            return element.name;
    return juce::String(value);
}
} // namespace

void GeometryRequirement::load(const qix::Class* classObject)
{
    loadedClass = classObject;
    requirement = classObject != nullptr ? classObject->getAttribute("geometryRequirement") : nullptr;
}

void GeometryRequirement::getRequiredProperties(std::vector<int32_t>& list) const
{
    if (requirement == nullptr)
        return;
    const auto add = [&list](const qix::State& entry) {
        if (entry.getKind() != qix::State::Kind::String)
            return;
        if (const int32_t value = findGeometryPropertyValue(entry.getString()); value >= 0)
            list.push_back(value);
    };
    if (requirement->getKind() == qix::State::Kind::String)
    {
        add(*requirement);
        return;
    }
    for (int i = 0; i < requirement->getNumVariables(); ++i)
        if (requirement->getVariable(i) != nullptr)
            add(requirement->getVariableState(i));
}

bool GeometryRequirement::check(Geometry& geometry)
{
    std::vector<int32_t> required;
    getRequiredProperties(required);
    juce::StringArray missing;
    for (const int32_t property : required)
        if (!geometry.hasProperty(property))
            missing.add(getGeometryPropertyName(property));
    if (missing.isEmpty())
    {
        message.clear();
        return true;
    }
    juce::String names = missing[0];
    for (int i = 1; i < missing.size(); ++i)
        names << (i == missing.size() - 1 ? " nor " : ", ") << missing[i];
    message = "No " + names + " information in geometry";
    return false;
}
} // namespace kavel
