#include <Plugins/Node/Modifier/Attribute/PointModifiers.h>

#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Type/NumberAccess.h>

namespace kavel
{
namespace
{
// The mask and function of a function modifier as its class declares them.
template <class T>
void loadMaskAndFunction(T& modifier, const char* functionClassExpression)
{
    modifier.function.setClass(qix::findClass(functionClassExpression));
    modifier.function.setFlag(qix::Object::PropagateChildrenChanges);
    loadDeclaredDefault(T::getStaticClass(), "mask", modifier.mask);
    loadDeclaredDefault(T::getStaticClass(), "function", modifier.function);
}
} // namespace

ScaleVertexModifier::ScaleVertexModifier()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(Real)"))
        scale.setClass(sizeClass);
    for (qix::Object* side : {scale.getX(), scale.getY(), scale.getZ()})
        setNumber(side, 1.0, false);
    scale.storeProportions();
    scale.linked.setValue(true, false);
}

ScaleFunctionVertexModifier::ScaleFunctionVertexModifier()
{
    loadMaskAndFunction(*this, functionClassExpression);
}

RotateVertexModifier::RotateVertexModifier()
{
    blendingMode.setValue(MaskBlendingMode::add);
}

qix::Class* RotateVertexModifier::createRotateVertexModifierClass()
{
    return new InheritedDefaultClass<RotateVertexModifier>("blendingMode", "\"add\"");
}

RotateFunctionVertexModifier::RotateFunctionVertexModifier()
{
    blendingMode.setValue(MaskBlendingMode::add);
    loadMaskAndFunction(*this, functionClassExpression);
}

qix::Class* RotateFunctionVertexModifier::createRotateFunctionVertexModifierClass()
{
    return new InheritedDefaultClass<RotateFunctionVertexModifier>("blendingMode", "\"add\"");
}
} // namespace kavel
