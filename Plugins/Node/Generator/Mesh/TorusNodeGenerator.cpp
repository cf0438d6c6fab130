#include <Plugins/Node/Generator/Mesh/TorusNodeGenerator.h>

#include <Plugins/Node/Generator/Mesh/TorusGeometry.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
bool TorusNodeGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "majorRadius" || name == "minorRadius" || name == "majorSlice" || name == "minorSlice")
    {
        if (auto* torus = castTo<TorusGeometry>(getGeometryObject(true)))
        {
            if (name == "majorRadius")
                return importer.importVariable(name, torus->ringRadius);
            if (name == "minorRadius")
                return importer.importVariable(name, torus->thickness);
            if (name == "majorSlice")
                return importer.importVariable(name, torus->ringRadiusSlice);
            return importer.importVariable(name, torus->thicknessSlice);
        }
    }
    return ParametricMeshNodeGenerator::loadVariable(importer, name);
}
} // namespace kavel
