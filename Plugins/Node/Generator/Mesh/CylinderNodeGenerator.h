#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

namespace kavel
{
// Shows a CylinderGeometry, whose dimensions are its own parameters: the
// generator has no scale of its own.
class CylinderNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    static const char* getBaseExpression() { return "ParametricNodeGenerator(CylinderGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a cylinder mesh."; }

    QIX_CLASS(CylinderNodeGenerator, ParametricNodeGenerator)
};
} // namespace kavel
