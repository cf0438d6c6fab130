#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>

#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
PositionNoiseVertexModifier::PositionNoiseVertexModifier()
{
    noiseShader.set(&noise, false);
    loadDeclaredDefault(getStaticClass(), "transport", transport);
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(PositiveReal)"))
        strength.setClass(sizeClass);
    for (qix::Object* side : {strength.getX(), strength.getY(), strength.getZ()})
        setNumber(side, 1.0, false);
    strength.storeProportions();
    strength.linked.setValue(true, false);
}
} // namespace kavel
