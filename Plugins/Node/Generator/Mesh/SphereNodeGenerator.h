#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

#include <qix/values/Real.h>

namespace kavel
{
// The latitude-longitude sphere of the SDK's SphereGeometry, built at radius
// 1 and scaled by the generator's `radius`: a change of radius moves the
// placement transform only, and rebuilds nothing.
class SphereNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    qix::PositiveMeters radius{1.0};

    // The uniform scale by the radius.
    glm::mat4 getBaseMatrix() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(SphereGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a sphere mesh."; }

    QIX_CLASS(SphereNodeGenerator, ParametricNodeGenerator,
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
