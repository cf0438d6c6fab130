#include <KavelSDK/Tool/NoiseFunction.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Object.h>

namespace kavel
{
ProcessedNoiseFunction::ProcessedNoiseFunction()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(PositiveReal)"))
        scale.setClass(sizeClass);
    for (qix::Object* side : {scale.getX(), scale.getY(), scale.getZ()})
        setNumber(side, 1.0, false);
    scale.storeProportions();
    scale.linked.setValue(true, false);
    anchor.setVector(glm::vec3(0.5f), false);
    // The Perlin noise belongs to the tool plug-in: without it the member
    // stays empty.
    if (qix::Class* perlin = qix::findClass("PerlinNoiseFunction"))
    {
        const qix::Ref<qix::Object> made(perlin->createObject());
        if (auto* noise = dynamic_cast<NoiseFunction*>(made.get()))
            function.set(noise, false);
    }
}
} // namespace kavel
