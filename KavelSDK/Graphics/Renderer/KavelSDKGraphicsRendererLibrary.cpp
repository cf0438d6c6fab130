#include <KavelSDK/Graphics/Renderer/KavelSDKGraphicsRendererLibrary.h>

#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsRendererLibrary::KavelSDKGraphicsRendererLibrary()
{
    declare<BaseGeometryAttributes>();
    declare<GeometryAttributes>();
    declare<VertexToFragmentAttributes>();
    declare<GraphicsRendererGlobals>();
    declare<GraphicsRendererWithoutGSVertexShader>();
    declare<GraphicsRendererWithGSVertexShader>();
    declare<Simple2dVertexShader>();
}

qix::Library* createKavelSDKGraphicsRendererLibrary()
{
    return new KavelSDKGraphicsRendererLibrary();
}
} // namespace kavel
