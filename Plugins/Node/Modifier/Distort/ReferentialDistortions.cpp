#include <Plugins/Node/Modifier/Distort/ReferentialDistortions.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
Transform3dReferentialModifier::Transform3dReferentialModifier()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(Real)"))
        scale.setClass(sizeClass);
    for (qix::Object* side : {scale.getX(), scale.getY(), scale.getZ()})
        setNumber(side, 1.0, false);
    scale.storeProportions();
}

Transform3dNodeModifier::Transform3dNodeModifier()
{
    getNormalsSmoothing().setOwner(this);
}

Transform3dNodeModifierClass::Transform3dNodeModifierClass()
    : HostedShaderMembersClass<Transform3dNodeModifier>("ReferentialNodeModifier(Transform3dReferentialModifier)", 0)
{
}

int Transform3dNodeModifierClass::getSmoothingIndex() const
{
    // The one own member comes right after the base's.
    const qix::Class* base = getBaseClassIfKnown();
    return base != nullptr ? base->getNumVariables() : -1;
}

qix::Object* Transform3dNodeModifierClass::getVariable(qix::Object* instance, int index) const
{
    if (index >= 0 && index == getSmoothingIndex())
        return instance != nullptr ? &static_cast<Transform3dNodeModifier*>(instance)->getNormalsSmoothing() : nullptr;
    return HostedShaderMembersClass<Transform3dNodeModifier>::getVariable(instance, index);
}

bool Transform3dNodeModifierClass::isVariableAtFixedPlace(int index) const
{
    return (index >= 0 && index == getSmoothingIndex())
           || HostedShaderMembersClass<Transform3dNodeModifier>::isVariableAtFixedPlace(index);
}

void declareReferentialDistortions(qix::Library& library)
{
    library.declare<SpherifyReferentialModifier>();
    declareWithHostedShaderMembers<SpherifyNodeModifier>(library,
                                                         "ReferentialNodeModifier(SpherifyReferentialModifier)", 0);
    library.declare<SetPositionReferentialModifier>();
    declareWithHostedShaderMembers<SetPositionNodeModifier>(
        library, "ReferentialNodeModifier(SetPositionReferentialModifier)", 0);
    library.declare<QuantizeReferentialModifier>();
    declareWithHostedShaderMembers<QuantizeNodeModifier>(library,
                                                         "ReferentialNodeModifier(QuantizeReferentialModifier)", 0);
    library.declare<Transform3dReferentialModifier>();
    library.declareClass(Transform3dNodeModifier::getClassExpression(), new Transform3dNodeModifierClass());
}
} // namespace kavel
