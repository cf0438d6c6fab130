#include <Plugins/Node/Modifier/Distort/DemultiplyNodeModifier.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ClassRegistry.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace kavel
{
namespace
{
// The count of one instance times the instances, kept from wrapping.
uint64_t timesInstances(uint64_t count, int instances)
{
    const auto n = static_cast<uint64_t>(std::max(instances, 0));
    if (n != 0 && count > std::numeric_limits<uint64_t>::max() / n)
        return std::numeric_limits<uint64_t>::max();
    return count * n;
}
} // namespace

DemultiplyVertexModifier::DemultiplyVertexModifier() : interval(qix::findClass("Percentage"), 0.5, 1.0, 0.0, 1.0)
{
    noiseShader.set(&noise, false);
    loadDeclaredDefault(getStaticClass(), "transport", transport);
}

// --- DemultiplyGeometry ------------------------------------------------------------------------------

DemultiplyGeometry::DemultiplyGeometry()
{
    demultiply.setOwner(this);
    applyMask.setOwner(this);
    applyMask.modifier.set(&demultiply, false);
    modifier.set(&applyMask, false);
}

DemultiplyGeometry::~DemultiplyGeometry()
{
    modifier.set(nullptr, false);
    applyMask.modifier.set(nullptr, false);
}

int DemultiplyGeometry::getNumInstances() const noexcept
{
    return std::max(instances.getValue(), 0);
}

bool DemultiplyGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (instanceCount != 1)
        return false;
    return VertexModifiedGeometry::render(renderer, geometryType, getNumInstances());
}

uint64_t DemultiplyGeometry::getNumPoints()
{
    return timesInstances(VertexModifiedGeometry::getNumPoints(), getNumInstances());
}

uint64_t DemultiplyGeometry::getNumLines()
{
    return timesInstances(VertexModifiedGeometry::getNumLines(), getNumInstances());
}

uint64_t DemultiplyGeometry::getNumTriangles()
{
    return timesInstances(VertexModifiedGeometry::getNumTriangles(), getNumInstances());
}

// --- DemultiplyNodeModifier --------------------------------------------------------------------------

DemultiplyNodeModifier::DemultiplyNodeModifier()
{
    demultiplied.setOwner(this);
    computed.setOwner(this);
    computed.geometry.set(&demultiplied, false);
    // The shown members are the modifier's: their changes reach it.
    demultiplied.instances.setOwner(this);
    DemultiplyVertexModifier& shown = demultiplied.demultiply;
    for (qix::Object* member :
         std::initializer_list<qix::Object*>{&shown.interval, &shown.differentiation, &shown.computeNormals,
                                             &shown.noise, &shown.transport, &shown.strength})
        member->setOwner(this);
}

DemultiplyNodeModifier::~DemultiplyNodeModifier()
{
    computed.geometry.set(nullptr, false);
}

VertexModifier* DemultiplyNodeModifier::getVertexModifier(Geometry& /*geometry*/)
{
    return &demultiplied.demultiply;
}

Geometry* DemultiplyNodeModifier::applyToGeometry(GraphicsRenderer& /*renderer*/, Geometry& geometry,
                                                  VertexMask* inputMask)
{
    VertexMask* mask = computeMask(geometry, inputMask);
    demultiplied.geometry.set(&geometry, true);
    demultiplied.applyMask.mask.set(mask, true);
    // The input or the mask may have changed: an instanced draw records again.
    computed.resetComputed();
    return &computed;
}

// --- DemultiplyNodeModifierClass ---------------------------------------------------------------------

DemultiplyNodeModifierClass::DemultiplyNodeModifierClass()
    : EmbeddedMembersClass<DemultiplyNodeModifier>("DemultiplyVertexModifier", 1)
{
}

int DemultiplyNodeModifierClass::getInstancesIndex() const
{
    // The one own member comes right after the base's.
    const qix::Class* base = getBaseClassIfKnown();
    return base != nullptr ? base->getNumVariables() : -1;
}

qix::Object* DemultiplyNodeModifierClass::getVariable(qix::Object* instance, int index) const
{
    if (index >= 0 && index == getInstancesIndex())
        return instance != nullptr ? &static_cast<DemultiplyNodeModifier*>(instance)->getInstances() : nullptr;
    return EmbeddedMembersClass<DemultiplyNodeModifier>::getVariable(instance, index);
}

bool DemultiplyNodeModifierClass::isVariableAtFixedPlace(int index) const
{
    return (index >= 0 && index == getInstancesIndex())
           || EmbeddedMembersClass<DemultiplyNodeModifier>::isVariableAtFixedPlace(index);
}
} // namespace kavel
