#include <graphics/GraphicsContextLibrary.h>

#include <graphics/GraphicsContext.h>
#include <graphics/ShaderSourceCode.h>

namespace graphics
{
GraphicsContextLibrary::GraphicsContextLibrary()
{
    declare<VertexShader>();
    declare<GeometryShader>();
    declare<FragmentShader>();
    declare<GraphicsContext>();
    declare<ShaderSourceCode>();
}

qix::Library* createGraphicsContextLibrary()
{
    return new GraphicsContextLibrary();
}
} // namespace graphics
