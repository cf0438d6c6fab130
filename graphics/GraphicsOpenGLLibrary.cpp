#include <graphics/GraphicsOpenGLLibrary.h>

#include <graphics/GLBufferAdapter.h>

namespace graphics
{
GraphicsOpenGLLibrary::GraphicsOpenGLLibrary()
{
    declare<GLBufferAdapter>();
}

qix::Library* createGraphicsOpenGLLibrary()
{
    return new GraphicsOpenGLLibrary();
}
} // namespace graphics
