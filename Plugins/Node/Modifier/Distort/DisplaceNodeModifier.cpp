#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>

namespace kavel
{
DisplaceNodeModifier::DisplaceNodeModifier()
{
    getNormalsSmoothing().setOwner(this);
}

DisplaceNodeModifierClass::DisplaceNodeModifierClass()
    : HostedShaderMembersClass<DisplaceNodeModifier>("ShaderVertexNodeModifier(DisplaceVertexModifier)", 0)
{
}

int DisplaceNodeModifierClass::getSmoothingIndex() const
{
    // The one own member comes right after the base's.
    const qix::Class* base = getBaseClassIfKnown();
    return base != nullptr ? base->getNumVariables() : -1;
}

qix::Object* DisplaceNodeModifierClass::getVariable(qix::Object* instance, int index) const
{
    if (index >= 0 && index == getSmoothingIndex())
        return instance != nullptr ? &static_cast<DisplaceNodeModifier*>(instance)->getNormalsSmoothing() : nullptr;
    return HostedShaderMembersClass<DisplaceNodeModifier>::getVariable(instance, index);
}

bool DisplaceNodeModifierClass::isVariableAtFixedPlace(int index) const
{
    return (index >= 0 && index == getSmoothingIndex())
           || HostedShaderMembersClass<DisplaceNodeModifier>::isVariableAtFixedPlace(index);
}
} // namespace kavel
