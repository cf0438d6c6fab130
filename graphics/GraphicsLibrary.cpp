#include <graphics/GraphicsLibrary.h>

#include <graphics/GraphicsBufferLibrary.h>
#include <graphics/GraphicsContextLibrary.h>
#include <graphics/GraphicsOpenGLLibrary.h>
#include <graphics/GraphicsOutputLibrary.h>
#include <graphics/GraphicsTypeLibrary.h>

namespace graphics
{
GraphicsLibrary::GraphicsLibrary()
{
    addSubLibrary(createGraphicsTypeLibrary());
    addSubLibrary(createGraphicsBufferLibrary());
    addSubLibrary(createGraphicsContextLibrary());
    addSubLibrary(createGraphicsOutputLibrary());
    addSubLibrary(createGraphicsOpenGLLibrary());
}

qix::Library* createGraphicsLibrary()
{
    return new GraphicsLibrary();
}
} // namespace graphics
