#include <Plugins/Node/Mask/ViewVertexMasks.h>

#include <Plugins/Node/Mask/DeclaredDefaults.h>

#include <KavelSDK/Renderable/Renderable.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// --- DepthVertexMask -------------------------------------------------------------------------------

DepthVertexMask::DepthVertexMask() : distanceInterval(qix::PositiveMeters::getStaticClass(), 5.0, 10.0, 0.0, 10.0)
{
    loadMaskDeclaredDefaults(*this);
}

// --- NormalVertexMask ------------------------------------------------------------------------------

NormalVertexMask::NormalVertexMask()
    : direction(qix::degreesToRadians(90.0), 0.0),
      spread(qix::SingleTurnAngle::getStaticClass(), qix::degreesToRadians(15.0), qix::degreesToRadians(30.0), 0.0,
             qix::degreesToRadians(30.0))
{
}

// --- FresnelVertexMask -----------------------------------------------------------------------------

bool FresnelVertexMask::checkGeometry(Geometry& geometry)
{
    if (!VertexMask::checkGeometry(geometry))
        return false;
    const auto* holder = static_cast<const Renderable*>(findParentOfClass(Renderable::getStaticClass()));
    if (holder != nullptr && &holder->worldMatrix != &modelMatrix)
        holder->worldMatrix.copyTo(modelMatrix);
    return true;
}
} // namespace kavel
