#include <graphics/GraphicsOutputLibrary.h>

#include <graphics/GraphicsWindow.h>

namespace graphics
{
GraphicsOutputLibrary::GraphicsOutputLibrary()
{
    declare<GraphicsOutputCallback>();
    declare<GraphicsOutput>();
    declare<GraphicsWindow>();
}

qix::Library* createGraphicsOutputLibrary()
{
    return new GraphicsOutputLibrary();
}
} // namespace graphics
