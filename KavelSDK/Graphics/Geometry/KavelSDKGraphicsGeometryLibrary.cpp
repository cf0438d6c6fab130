#include <KavelSDK/Graphics/Geometry/KavelSDKGraphicsGeometryLibrary.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsGeometryLibrary::KavelSDKGraphicsGeometryLibrary()
{
    declare<VertexAttributes>();
    declare<VertexModifier>();
    declare<HomogeneousVertexModifier>();
    declare<Transform2dVertexModifier>();
    declare<SphericalToCartesianVertexModifier>();
    declare<RenderToUVVertexModifier>();
    declare<GeometryProperty>();
    declare<SurfaceSide>();
    declare<Geometry>();
    declare<DummyGeometry>();
    declare<GroupGeometry>();
    declare<SelectionGroupGeometry>();
    declare<OwnedGroupGeometry>();
    declare<GeometryPrimitive>();
    declare<BufferArrayGeometry>();
    declare<OwnedBufferArrayGeometry>();
    declare<ParametricGeometry>();
    declare<DecoratorGeometry>();
    declare<VertexModifiedGeometry>();
    declare<HomogeneousTransformGeometry>();
    declare<RenderedGeometry>();
    declare<PointsRenderedGeometry>();
    declare<LinesRenderedGeometry>();
    declare<Wireframe>();
    declare<PlaneGeometry>();
    declare<BaseSphereGeometry>();
    declare<SphereGeometry>();
}

qix::Library* createKavelSDKGraphicsGeometryLibrary()
{
    return new KavelSDKGraphicsGeometryLibrary();
}
} // namespace kavel
