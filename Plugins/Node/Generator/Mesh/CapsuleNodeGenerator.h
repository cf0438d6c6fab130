#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

namespace kavel
{
// Shows a CapsuleGeometry, whose dimensions are its own parameters: the
// generator has no scale of its own.
class CapsuleNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    static const char* getBaseExpression() { return "ParametricNodeGenerator(CapsuleGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a capsule mesh."; }

    QIX_CLASS(CapsuleNodeGenerator, ParametricNodeGenerator)
};
} // namespace kavel
