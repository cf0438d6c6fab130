#include <KavelSDK/Graphics/Geometry/KavelSDKGraphicsGeometryLibrary.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsGeometryLibrary::KavelSDKGraphicsGeometryLibrary()
{
    declare<GeometryProperty>();
    declare<SurfaceSide>();
    declare<Geometry>();
    declare<DummyGeometry>();
    declare<GeometryPrimitive>();
    declare<BufferArrayGeometry>();
    declare<OwnedBufferArrayGeometry>();
    declare<ParametricGeometry>();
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
