#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

#include <KavelSDK/Type/Size3d.h>

namespace kavel
{
// The unit box of BoxGeometry scaled by the generator's `size`: x along X
// (width), y along Y (height), z along Z (length). A size change moves the
// placement transform only, and rebuilds nothing.
class BoxNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    BoxNodeGenerator();

    Size3d size;

    glm::mat4 getBaseMatrix() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older generators stored "width", "height" and "length" and the box's
    // old face names as their own.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(BoxGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a box mesh."; }

    QIX_CLASS(BoxNodeGenerator, ParametricNodeGenerator,
              .members = {{QIX_MEMBER(size), .type = "Size3d(PositiveMeters)",
                           .attributes = {{"default", "{linked=True}"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
