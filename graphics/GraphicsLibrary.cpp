#include <graphics/GraphicsLibrary.h>

#include <graphics/GraphicsBufferLibrary.h>
#include <graphics/GraphicsTypeLibrary.h>

namespace graphics
{
GraphicsLibrary::GraphicsLibrary()
{
    addSubLibrary(createGraphicsTypeLibrary());
    addSubLibrary(createGraphicsBufferLibrary());
}

GraphicsLibrary::~GraphicsLibrary()
{
    for (const char* name : {"Buffer", "Type"})
        removeSubLibrary(name);
    removeEverything();
}

qix::Library* createGraphicsLibrary()
{
    return new GraphicsLibrary();
}
} // namespace graphics
