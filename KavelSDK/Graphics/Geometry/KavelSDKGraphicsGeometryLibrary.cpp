#include <KavelSDK/Graphics/Geometry/KavelSDKGraphicsGeometryLibrary.h>

namespace kavel
{
KavelSDKGraphicsGeometryLibrary::KavelSDKGraphicsGeometryLibrary() = default;

qix::Library* createKavelSDKGraphicsGeometryLibrary()
{
    return new KavelSDKGraphicsGeometryLibrary();
}
} // namespace kavel
