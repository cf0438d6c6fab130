#include <graphics/GraphicsBufferLibrary.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/JuceImageColor2dBuffer.h>

namespace graphics
{
GraphicsBufferLibrary::GraphicsBufferLibrary()
{
    declare<ColorBuffer>();
    declare<Color2dBuffer>();
    declare<OwnedColor2dBuffer>();
    declare<Color3dBuffer>();
    declare<OwnedColor3dBuffer>();
    addSubLibrary(new GraphicsBufferColor2dBufferLibrary());
}

GraphicsBufferColor2dBufferLibrary::GraphicsBufferColor2dBufferLibrary()
{
    declare<JuceImageColor2dBuffer>();
}

qix::Library* createGraphicsBufferLibrary()
{
    return new GraphicsBufferLibrary();
}
} // namespace graphics
