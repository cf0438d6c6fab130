#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

#include <qix/values/Real.h>

namespace kavel
{
// The subdivided icosahedron of GeosphereGeometry, built at radius 1 and
// scaled by the generator's `radius`: a change of radius moves the placement
// transform only, and rebuilds nothing.
class GeosphereNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    qix::PositiveMeters radius{1.0};

    // The uniform scale by the radius.
    glm::mat4 getBaseMatrix() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(GeosphereGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a geosphere mesh."; }

    QIX_CLASS(GeosphereNodeGenerator, ParametricNodeGenerator,
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
