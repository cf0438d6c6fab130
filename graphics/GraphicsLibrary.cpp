#include <graphics/GraphicsLibrary.h>

#include <graphics/GraphicsBufferLibrary.h>
#include <graphics/GraphicsOutputLibrary.h>
#include <graphics/GraphicsTypeLibrary.h>

namespace graphics
{
GraphicsLibrary::GraphicsLibrary()
{
    addSubLibrary(createGraphicsTypeLibrary());
    addSubLibrary(createGraphicsBufferLibrary());
    addSubLibrary(createGraphicsOutputLibrary());
}

qix::Library* createGraphicsLibrary()
{
    return new GraphicsLibrary();
}
} // namespace graphics
