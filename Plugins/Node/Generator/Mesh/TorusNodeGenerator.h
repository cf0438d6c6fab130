#pragma once

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

namespace kavel
{
// Shows a TorusGeometry, whose radii are its own parameters: the generator
// has no scale of its own.
class TorusNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    // Older tori stored "majorRadius", "minorRadius", "majorSlice" and
    // "minorSlice".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(TorusGeometry)"; }
    static const char* getUsEnglishDescription() { return "Generates a torus mesh."; }

    QIX_CLASS(TorusNodeGenerator, ParametricNodeGenerator)
};
} // namespace kavel
