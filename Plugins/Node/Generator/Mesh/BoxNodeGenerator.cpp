#include <Plugins/Node/Generator/Mesh/BoxNodeGenerator.h>

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kavel
{
BoxNodeGenerator::BoxNodeGenerator()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(PositiveMeters)"))
        size.setClass(sizeClass);
    for (qix::Object* side : {size.getX(), size.getY(), size.getZ()})
        setNumber(side, 1.0, false);
    size.storeProportions();
    size.linked.setValue(true, false);
}

glm::mat4 BoxNodeGenerator::getBaseMatrix() const
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(size.getValues()));
}

void BoxNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &size)
        updateLocalMatrix();
    ParametricMeshNodeGenerator::variableChanged(variable, origin);
}

bool BoxNodeGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "width" || name == "height" || name == "length")
        return size.loadVariable(importer, name);
    if (name == "front" || name == "back" || name == "left" || name == "right" || name == "top" || name == "bottom")
        if (auto* box = castTo<BoxGeometry>(getGeometryObject(true)))
            return box->loadVariable(importer, name);
    return ParametricMeshNodeGenerator::loadVariable(importer, name);
}
} // namespace kavel
